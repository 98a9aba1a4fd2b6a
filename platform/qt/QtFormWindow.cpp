#include "platform/qt/QtFormWindow.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QWindow>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/qt/QtTranslate.h"

namespace {

QRect Bounds(const TControl& Control) {
  return {Control.Left(), Control.Top(), Control.Width(), Control.Height()};
}

// Where the pointer is in logical pixels of the client area, unrounded. A widget's own position
// has already been rounded to whole logical pixels, which at a device pixel ratio above 1 moves
// a press in the right or lower half of a logical pixel into the next one; the window's position
// has not, and for this top-level widget the two share their origin. Flooring it then gives the
// logical pixel under the pointer.
QPointF ClientPosition(const QMouseEvent& Event) { return Event.scenePosition(); }

}  // namespace

TQtFormWindow::TQtFormWindow(TForm& AForm) : Form(AForm) {
  // Every pixel is painted below, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  SettingsChanged();
}

void TQtFormWindow::Show() {
  PlaceWindow();
  show();
  FitToFrame();
}

void TQtFormWindow::SettingsChanged() {
  setWindowTitle(QString::fromStdString(Form.Caption()));
  if (isVisible()) PlaceWindow();
  update();
}

// The canvas reports a change once until its pixels are read, which paintEvent does, so each
// report asks for one repaint.
void TQtFormWindow::Invalidate(const TControl& Control) { update(Bounds(Control)); }

// The form's bounds are the outer ones. Until the window system reports the frame, the client
// area takes the whole size; FitToFrame takes the frame off once it is known.
void TQtFormWindow::PlaceWindow() {
  move(Form.Left(), Form.Top());
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  resize(Form.Width() - frame.left() - frame.right(), Form.Height() - frame.top() - frame.bottom());
}

void TQtFormWindow::FitToFrame() {
  if (FrameFitted || !windowHandle() || windowHandle()->frameMargins().isNull()) return;
  FrameFitted = true;
  PlaceWindow();
}

bool TQtFormWindow::event(QEvent* Event) {
  // A window manager reports the frame only after it has framed the window.
  if (!FrameFitted && (Event->type() == QEvent::Move || Event->type() == QEvent::Resize ||
                       Event->type() == QEvent::Show))
    FitToFrame();
  return QWidget::event(Event);
}

void TQtFormWindow::paintEvent(QPaintEvent* Event) {
  QPainter painter(this);
  QRegion face = Event->region();
  for (const TControl* control : Form.Controls()) {
    const auto* image = dynamic_cast<const TImage*>(control);
    if (!image || !image->Picture() || image->Picture()->Width() == 0 ||
        image->Picture()->Height() == 0)
      continue;
    const TBitmap& bitmap = *image->Picture();
    // The bitmap's own memory, shown where it lies: no copy, no scaling in logical pixels,
    // and at any device pixel ratio each pixel a whole block of device pixels.
    const QImage pixels(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(),
                        bitmap.Height(), qsizetype{bitmap.Width()} * 4, QImage::Format_RGB32);
    const QRect shown =
        Bounds(*image) & QRect(image->Left(), image->Top(), bitmap.Width(), bitmap.Height());
    painter.setClipRect(shown);
    painter.drawImage(QRect(image->Left(), image->Top(), bitmap.Width(), bitmap.Height()), pixels);
    face -= shown;
  }
  painter.setClipping(false);
  const QColor color = ToQColor(Form.Color());
  for (const QRect& rect : face) painter.fillRect(rect, color);
}

void TQtFormWindow::Press(QMouseEvent* Event, bool Double) {
  const std::optional<TMouseButton> button = ToMouseButton(Event->button());
  if (!button) return;
  TShiftState shift = ToShiftState(Event->modifiers(), Event->buttons());
  if (Double) shift.Include(ssDouble);
  const QPointF at = ClientPosition(*Event);
  Form.MouseDown(*button, shift, Floor(at.x()), Floor(at.y()));
}

void TQtFormWindow::mousePressEvent(QMouseEvent* Event) { Press(Event, false); }

void TQtFormWindow::mouseDoubleClickEvent(QMouseEvent* Event) { Press(Event, true); }

void TQtFormWindow::mouseReleaseEvent(QMouseEvent* Event) {
  const std::optional<TMouseButton> button = ToMouseButton(Event->button());
  if (!button) return;
  const QPointF at = ClientPosition(*Event);
  Form.MouseUp(*button, ToShiftState(Event->modifiers(), Event->buttons()), Floor(at.x()),
               Floor(at.y()));
}

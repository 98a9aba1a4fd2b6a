#include "platform/qt/QtFormWindow.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRect>
#include <QWindow>

#include "platform/Graphics.h"
#include "platform/qt/QtTranslate.h"

namespace {

QRect ToQRect(const TRect& Rect) {
  return {Rect.Left, Rect.Top, static_cast<int>(Rect.Width()), static_cast<int>(Rect.Height())};
}

// Paints with a widget's painter in logical pixels. Smooth transformation stays off, so at any
// device pixel ratio each pixel of a bitmap is a block of whole device pixels.
class TQtPainter final : public TWindowPainter {
 public:
  explicit TQtPainter(QPainter& APainter) : FPainter(APainter) {}

  void FillRect(const TRect& Area, TColor Color) override {
    FPainter.fillRect(ToQRect(Area), ToQColor(Color));
  }

  void DrawBitmap(const TBitmap& Bitmap, TPoint Origin, const TRect& Area) override {
    // The bitmap's own memory, with no copy.
    const QImage pixels(reinterpret_cast<const uchar*>(Bitmap.Bits()), Bitmap.Width(),
                        Bitmap.Height(), qsizetype{Bitmap.Width()} * 4, QImage::Format_RGB32);
    FPainter.setClipRect(ToQRect(Area));
    FPainter.drawImage(QRect(Origin.X, Origin.Y, Bitmap.Width(), Bitmap.Height()), pixels);
    FPainter.setClipping(false);
  }

 private:
  QPainter& FPainter;
};

// Where the pointer is in logical pixels of the client area, unrounded. A widget's own position
// has already been rounded to whole logical pixels, which at a device pixel ratio above 1 moves
// a press in the right or lower half of a logical pixel into the next one; the window's position
// has not, and for this top-level widget the two share their origin. Flooring it then gives the
// logical pixel under the pointer.
QPointF ClientPosition(const QMouseEvent& Event) { return Event.scenePosition(); }

}  // namespace

TQtFormWindow::TQtFormWindow(TWindowForm& AForm) : FForm(AForm) {
  // Every pixel is painted below, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  ApplySettings();
}

void TQtFormWindow::Show() {
  PlaceWindow();
  show();
  FitToFrame();
  ReportRatio();
}

void TQtFormWindow::ApplyBounds() {
  if (isVisible()) PlaceWindow();
}

void TQtFormWindow::ApplySettings() { setWindowTitle(QString::fromStdString(FForm.Caption())); }

void TQtFormWindow::Invalidate(const TRect& Area) { update(ToQRect(Area)); }

// Qt keeps every pointer event on the window by an implicit grab for as long as any button is
// down, which covers the capture. A grab of its own would outlive a release that never came
// and keep the whole screen's pointer, so there is nothing to do here.
void TQtFormWindow::SetCapture() {}

void TQtFormWindow::ReleaseCapture() {}

// The form's bounds are the outer ones. Until the window system reports the frame, the client
// area takes the whole size; FitToFrame takes the frame off once it is known.
void TQtFormWindow::PlaceWindow() {
  const TRect bounds = FForm.BoundsRect();
  move(bounds.Left, bounds.Top);
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  resize(static_cast<int>(bounds.Width()) - frame.left() - frame.right(),
         static_cast<int>(bounds.Height()) - frame.top() - frame.bottom());
}

void TQtFormWindow::FitToFrame() {
  if (FFrameFitted || !windowHandle() || windowHandle()->frameMargins().isNull()) return;
  FFrameFitted = true;
  PlaceWindow();
}

void TQtFormWindow::ReportRatio() { FForm.DeviceRatioChanged(devicePixelRatioF()); }

bool TQtFormWindow::event(QEvent* Event) {
  const QEvent::Type type = Event->type();
  // A window manager reports the frame only after it has framed the window.
  if (!FFrameFitted && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show))
    FitToFrame();
  if (type == QEvent::ScreenChangeInternal) ReportRatio();
  // A hidden window gets no more pointer events, the release of a held button among them.
  if (type == QEvent::Hide) FForm.MouseCaptureLost();
  return QWidget::event(Event);
}

void TQtFormWindow::paintEvent(QPaintEvent* Event) {
  QPainter painter(this);
  TQtPainter qtPainter(painter);
  const QRect area = Event->rect();
  FForm.PaintClient(
      qtPainter, {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
}

void TQtFormWindow::resizeEvent(QResizeEvent* Event) {
  FForm.ClientResized(width(), height());
  QWidget::resizeEvent(Event);
}

void TQtFormWindow::Press(QMouseEvent* Event, bool Double) {
  const std::optional<TMouseButton> button = ToMouseButton(Event->button());
  if (!button) return;
  TShiftState shift = ToShiftState(Event->modifiers(), Event->buttons());
  if (Double) shift.Include(ssDouble);
  const QPointF at = ClientPosition(*Event);
  FForm.MouseDown(*button, shift, Floor(at.x()), Floor(at.y()));
}

void TQtFormWindow::mousePressEvent(QMouseEvent* Event) { Press(Event, false); }

void TQtFormWindow::mouseDoubleClickEvent(QMouseEvent* Event) { Press(Event, true); }

void TQtFormWindow::mouseReleaseEvent(QMouseEvent* Event) {
  const std::optional<TMouseButton> button = ToMouseButton(Event->button());
  if (!button) return;
  const QPointF at = ClientPosition(*Event);
  FForm.MouseUp(*button, ToShiftState(Event->modifiers(), Event->buttons()), Floor(at.x()),
                Floor(at.y()));
}

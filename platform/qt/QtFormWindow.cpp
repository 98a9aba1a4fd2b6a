#include "platform/qt/QtFormWindow.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <optional>

namespace {

std::optional<TMouseButton> ToMouseButton(Qt::MouseButton Button) {
  if (Button == Qt::LeftButton) return mbLeft;
  if (Button == Qt::RightButton) return mbRight;
  if (Button == Qt::MiddleButton) return mbMiddle;
  return std::nullopt;
}

TShiftState ToShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
  TShiftState shift;
  if (Modifiers & Qt::ShiftModifier) shift.Include(ssShift);
  if (Modifiers & Qt::ControlModifier) shift.Include(ssCtrl);
  if (Modifiers & Qt::AltModifier) shift.Include(ssAlt);
  if (Buttons & Qt::LeftButton) shift.Include(ssLeft);
  if (Buttons & Qt::RightButton) shift.Include(ssRight);
  if (Buttons & Qt::MiddleButton) shift.Include(ssMiddle);
  return shift;
}

TRect ToTRect(const QRect& Rect) {
  return {Rect.left(), Rect.top(), Rect.left() + Rect.width(), Rect.top() + Rect.height()};
}

// Shows the form's device pixels on a widget, whose painter counts in logical pixels.
class TQtPainter final : public TWindowPainter {
 public:
  explicit TQtPainter(QWidget* Widget)
      : FPainter(Widget), FRatio(FPainter.deviceTransform().m11()) {}

  // The picture's own memory, not copied as an image on read-only memory would be once given a
  // ratio. Drawn whole at its place at the painter's own scale, smooth transformation off, each
  // pixel lands on one device pixel; Qt clips it to the region it repaints.
  void ShowPixels(const TDevicePicture& Picture, const TRect&) override {
    QImage pixels(reinterpret_cast<uchar*>(const_cast<std::uint32_t*>(Picture.Pixels)),
                  Picture.Width, Picture.Height, qsizetype{Picture.Width} * 4,
                  QImage::Format_RGB32);
    pixels.setDevicePixelRatio(FRatio);
    FPainter.drawImage(QPointF(Picture.Left / FRatio, Picture.Top / FRatio), pixels);
  }

  // Device pixels, unantialiased: a pixel is filled where its centre lies inside.
  void FillPixels(const TRect& Area, TColor Color) override {
    FPainter.fillRect(
        QRectF(Area.Left / FRatio, Area.Top / FRatio, static_cast<qreal>(Area.Width()) / FRatio,
               static_cast<qreal>(Area.Height()) / FRatio),
        QColor::fromRgb(static_cast<QRgb>(Color)));
  }

 private:
  QPainter FPainter;
  qreal FRatio;
};

}  // namespace

void TQtFormWindow::Show() {
  ReportScreen();
  ApplyBounds();
  show();
  ReportWindow();
}

// move() takes the frame's corner and resize() the client area's size, as the placement has them.
void TQtFormWindow::ApplyBounds() {
  const TWindowPlacement placement = FForm.Placement();
  if (placement.Moves) move(placement.Outer.Left, placement.Outer.Top);
  resize(placement.ClientWidth, placement.ClientHeight);
}

void TQtFormWindow::ApplySettings() { setWindowTitle(QString::fromStdString(FForm.Caption())); }

void TQtFormWindow::Invalidate(const TRect& Area) {
  update(Area.Left, Area.Top, static_cast<int>(Area.Width()), static_cast<int>(Area.Height()));
}

// The window's ratio, or before it exists its screen's, is the one Qt divides positions by; a
// widget's own is rounded to 1/65536 in Qt 6.4, which moves a press at 1.2 into the pixel before.
// A window manager tells the frame only once it has framed the window, and Qt sends no event of
// its own for it: it is looked at whenever the window moves, changes size or shows, and the form
// hears only of a change.
void TQtFormWindow::ReportScreen() {
  const QScreen* where = screen();
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  FForm.ScreenChanged(
      {windowHandle() ? windowHandle()->devicePixelRatio() : where->devicePixelRatio(),
       ToTRect(where->availableGeometry()),
       {frame.left(), frame.top(), frame.right(), frame.bottom()}});
}

void TQtFormWindow::ReportWindow() {
  TWindowBounds bounds;
  const QPoint at = pos();
  bounds.Position = TPoint{at.x(), at.y()};
  bounds.ClientWidth = width();
  bounds.ClientHeight = height();
  const Qt::WindowStates state = windowState();
  bounds.State = state & Qt::WindowMinimized    ? TWindowState::Minimized
                 : state & Qt::WindowFullScreen ? TWindowState::FullScreen
                 : state & Qt::WindowMaximized  ? TWindowState::Maximized
                                                : TWindowState::Normal;
  FForm.WindowChanged(bounds);
}

bool TQtFormWindow::event(QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (type == QEvent::ScreenChangeInternal || type == QEvent::Move || type == QEvent::Resize ||
      type == QEvent::Show)
    ReportScreen();
  if (type == QEvent::ScreenChangeInternal || type == QEvent::Move || type == QEvent::Resize ||
      type == QEvent::WindowStateChange)
    ReportWindow();
  if (type == QEvent::Close) FForm.WindowClosed();
  if (type == QEvent::ApplicationPaletteChange) FForm.SystemColorsChanged();
  // A hidden window gets no more pointer events, the release of a held button among them.
  if (type == QEvent::Hide) FForm.MouseCaptureLost();
  return QWidget::event(Event);
}

void TQtFormWindow::paintEvent(QPaintEvent* Event) {
  TQtPainter painter(this);
  FForm.PaintClient(painter, ToTRect(Event->rect()));
}

// The window's own position of the pointer, unrounded: the widget's has been rounded to whole
// logical pixels, and for a top-level widget the two share their origin.
void TQtFormWindow::Report(QMouseEvent* Event, bool Down, bool Double) {
  const std::optional<TMouseButton> button = ToMouseButton(Event->button());
  if (!button) return;
  TShiftState shift = ToShiftState(Event->modifiers(), Event->buttons());
  if (Double) shift.Include(ssDouble);
  const QPointF at = Event->scenePosition();
  if (Down)
    FForm.MousePressed(*button, shift, at.x(), at.y());
  else
    FForm.MouseReleased(*button, shift, at.x(), at.y());
}

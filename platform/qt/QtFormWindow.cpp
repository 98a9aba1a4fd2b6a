#include "platform/qt/QtFormWindow.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTransform>
#include <QWindow>
#include <cmath>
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

// Shows the form's device pixels on a widget. Qt's painter on a widget clips to the region it
// repaints at the ratio the widget has as a paint device, which Qt 6.4 keeps in 1/65536 and
// rounds down (1.1 becomes 1.0999908), while the backing store and the native window are the
// client size times the window's own ratio, rounded: where that product ends in a half (535 x
// 1.1 = 588.5) the window's last column or row lies outside every clip, and nothing Qt's painter
// draws reaches it. Where the painter paints on an image, as a backing store and a grab do, the
// pixels are written into that image directly, at its own device pixels and unclipped; Qt then
// shows the region it repaints from it, with the window's own ratio.
class TQtPainter final : public TWindowPainter {
 public:
  explicit TQtPainter(QWidget* Widget) : FPainter(Widget) {
    const QTransform transform = FPainter.deviceTransform();
    FRatio = transform.m11();
    const QPaintEngine* engine = FPainter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    // Written directly only where the widget's origin lies on a pixel of the image, as a
    // window's own does: the offset is then the image's, and nothing here rounds it.
    const qreal dx = transform.dx(), dy = transform.dy();
    if (!device || device->devType() != QInternal::Image ||
        transform.type() > QTransform::TxScale || dx != std::trunc(dx) || dy != std::trunc(dy))
      return;
    const auto* image = static_cast<const QImage*>(device);
    // The image's own memory, so that nothing is copied and the window shows what is written.
    FImage = QImage(const_cast<uchar*>(image->constBits()), image->width(), image->height(),
                    image->bytesPerLine(), image->format());
    FOffset = QPoint(static_cast<int>(dx), static_cast<int>(dy));
    FDirect.emplace(&FImage);
    FDirect->setCompositionMode(QPainter::CompositionMode_Source);
  }

  void ShowPixels(const TDevicePicture& Picture, const TRect& Area) override {
    // The picture's own memory, not copied as an image on read-only memory would be once given a
    // ratio.
    QImage pixels(reinterpret_cast<uchar*>(const_cast<std::uint32_t*>(Picture.Pixels)),
                  Picture.Width, Picture.Height, qsizetype{Picture.Width} * 4,
                  QImage::Format_RGB32);
    if (FDirect) {
      FDirect->drawImage(QPoint(Area.Left, Area.Top) + FOffset, pixels,
                         QRect(Area.Left - Picture.Left, Area.Top - Picture.Top,
                               static_cast<int>(Area.Width()), static_cast<int>(Area.Height())));
      return;
    }
    // Drawn whole at its place at the painter's own scale, smooth transformation off, each pixel
    // lands on one device pixel; Qt clips it to the region it repaints.
    pixels.setDevicePixelRatio(FRatio);
    FPainter.drawImage(QPointF(Picture.Left / FRatio, Picture.Top / FRatio), pixels);
  }

  // Device pixels, unantialiased: a pixel is filled where its centre lies inside.
  void FillPixels(const TRect& Area, TColor Color) override {
    const QColor color = QColor::fromRgb(static_cast<QRgb>(Color));
    if (FDirect) {
      FDirect->fillRect(QRect(Area.Left, Area.Top, static_cast<int>(Area.Width()),
                              static_cast<int>(Area.Height()))
                            .translated(FOffset),
                        color);
      return;
    }
    FPainter.fillRect(
        QRectF(Area.Left / FRatio, Area.Top / FRatio, static_cast<qreal>(Area.Width()) / FRatio,
               static_cast<qreal>(Area.Height()) / FRatio),
        color);
  }

 private:
  QPainter FPainter;
  qreal FRatio = 1;
  QImage FImage;
  QPoint FOffset;
  std::optional<QPainter> FDirect;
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
  // The backing store, and with it the native window Qt makes, is the client size times the
  // window's ratio, rounded to the nearest pixel as a QSize scaled by a real number is.
  const QSize device =
      size() * (windowHandle() ? windowHandle()->devicePixelRatio() : screen()->devicePixelRatio());
  bounds.DeviceWidth = device.width();
  bounds.DeviceHeight = device.height();
  const Qt::WindowStates state = windowState();
  bounds.State = state & Qt::WindowMinimized    ? TWindowState::Minimized
                 : state & Qt::WindowFullScreen ? TWindowState::FullScreen
                 : state & Qt::WindowMaximized  ? TWindowState::Maximized
                                                : TWindowState::Normal;
  FForm.WindowChanged(bounds);
}

bool TQtFormWindow::event(QEvent* Event) {
  const QEvent::Type type = Event->type();
  // Qt tells of a move before it tells of the other screen the move took the window to, and of
  // that screen before it gives the window its geometry in the screen's logical pixels (where the
  // ratio changed, a Resize and a Move of the same native window follow). Moves and changes of
  // screen are therefore told once Qt is done with the event that made them, the screen first and
  // then the window in its units, so that a size the form asks for at a new ratio is not taken
  // for the one the window already has. A resize is told at once, before the window paints at
  // its new size.
  if (type == QEvent::Move || type == QEvent::ScreenChangeInternal) {
    if (!FReportPending) {
      FReportPending = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            FReportPending = false;
            ReportScreen();
            ReportWindow();
          },
          Qt::QueuedConnection);
    }
  } else if (!FReportPending) {
    if (type == QEvent::Resize || type == QEvent::Show) ReportScreen();
    if (type == QEvent::Resize || type == QEvent::WindowStateChange) ReportWindow();
  }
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

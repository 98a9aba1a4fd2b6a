#pragma once

#include <QWidget>

#include "platform/WindowSystem.h"

// The top-level window of one form: shows what the form paints, applies its settings, and
// reports presses, releases and its own size to it.
class TQtFormWindow final : public QWidget, public TFormPeer {
 public:
  explicit TQtFormWindow(TWindowForm& AForm);

  void Show() override;
  void ApplyBounds() override;
  void ApplySettings() override;
  void Invalidate(const TRect& Area) override;
  void SetCapture() override;
  void ReleaseCapture() override;

 protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  void Press(QMouseEvent* Event, bool Double);
  void PlaceWindow();
  void FitToFrame();
  void ReportRatio();

  TWindowForm& FForm;
  bool FFrameFitted = false;
};

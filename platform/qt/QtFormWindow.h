#pragma once

#include <QWidget>

#include "platform/WindowSystem.h"

// The top-level window of one form, in Qt's logical pixels: it shows the device pixels the form
// composed, goes where the form places it, and reports to it what Qt tells of the window.
class TQtFormWindow final : public QWidget, public TFormPeer {
 public:
  explicit TQtFormWindow(TWindowForm& AForm) : FForm(AForm) {
    // Every pixel is painted below, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ApplySettings();
  }

  void Show() override;
  void ApplyBounds() override;
  void ApplySettings() override;
  void Invalidate(const TRect& Area) override;
  // Qt holds the pointer for the window by an implicit grab while any button is down, which is
  // all the capture needs; a grab of its own would outlive a release that never came.
  void SetCapture() override {}
  void ReleaseCapture() override {}

 protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override { Report(Event, true, false); }
  void mouseDoubleClickEvent(QMouseEvent* Event) override { Report(Event, true, true); }
  void mouseReleaseEvent(QMouseEvent* Event) override { Report(Event, false, false); }

 private:
  void Report(QMouseEvent* Event, bool Down, bool Double);
  void ReportScreen();
  void ReportWindow();

  TWindowForm& FForm;
  // A move or a change of screen that Qt is still making, to be told once it has.
  bool FReportPending = false;
};

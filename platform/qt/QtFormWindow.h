#pragma once

#include <QWidget>

#include "platform/WindowSystem.h"

class TForm;

// The top-level window of one form: paints the form's face and its images, and passes every
// press and release on to the form, which decides which control it belongs to.
class TQtFormWindow final : public QWidget, public TFormPeer {
 public:
  explicit TQtFormWindow(TForm& AForm);

  void Show() override;
  void SettingsChanged() override;
  void Invalidate(const TControl& Control) override;

 protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  void Press(QMouseEvent* Event, bool Double);
  void PlaceWindow();
  void FitToFrame();

  TForm& Form;
  bool FrameFitted = false;
};

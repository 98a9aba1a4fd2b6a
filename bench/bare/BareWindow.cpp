// The peer of the window benchmark: what a plain Qt program showing the same picture would be.
// One window titled "Form1" with a 500 x 500 image of the empty grid at (16, 16); each press
// blackens the cell under the pointer and repaints the window in full.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

class TBareWindow : public QWidget {
 public:
  TBareWindow() : Image(500, 500, QImage::Format_RGB32) {
    setWindowTitle("Form1");
    QPainter painter(&Image);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    for (int c = 0; c < 50; ++c)
      for (int r = 0; r < 50; ++r) painter.drawRect(c * 10, r * 10, 9, 9);
    move(192, 112);
    resize(535, 559);
  }

 protected:
  void mousePressEvent(QMouseEvent* Event) override {
    const QPoint at = Event->position().toPoint() - QPoint(16, 16);
    if (!QRect(0, 0, 500, 500).contains(at)) return;
    QPainter painter(&Image);
    painter.fillRect(at.x() / 10 * 10 + 1, at.y() / 10 * 10 + 1, 8, 8, Qt::black);
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    painter.drawImage(16, 16, Image);
  }

 private:
  QImage Image;
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TBareWindow window;
  window.show();
  return QApplication::exec();
}

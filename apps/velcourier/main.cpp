#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velcourier"));
  QMainWindow w;
  w.setWindowTitle(QStringLiteral("Velcourier"));
  w.resize(800, 600);
  w.show();
  return QApplication::exec();
}

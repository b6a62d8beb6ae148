#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velmorant"));
  QMainWindow w;
  w.setWindowTitle(QStringLiteral("Velmorant"));
  w.resize(800, 600);
  w.show();
  return QApplication::exec();
}

// Compiled with the core library's include paths only; it must fail to build.
#include <QWidget>

int probe() { return sizeof(QWidget); }

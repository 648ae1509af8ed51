// Must not build against a library without widgets: the include path holds no QtWidgets.
#include <QWidget>

int ProbeWidgetInclude() { return sizeof(QWidget); }

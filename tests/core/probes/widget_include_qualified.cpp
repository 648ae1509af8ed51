// Must not build against a library without widgets, whatever the spelling: the Qt root folder on
// the path holds QtWidgets/, but the guard in front of it refuses a target that does not link it.
#include <QtWidgets/QWidget>

int ProbeQualifiedWidgetInclude() { return sizeof(QWidget); }

// The answer source that menus, message boxes and dialogs ask first, and
// whether there is a user to show them to.
#include <QApplication>

#include "platform/qt_surface.h"
#include "platform/window.h"

namespace {
// Installed by a host that scripts modal things, and by one that shows them
// itself; user-interface thread only.
ModalAnswerSource AnswerSource = nullptr;
MenuPlacer PlaceMenu = nullptr;
}  // namespace

void SetPopupHost(MenuPlacer placeMenu) { PlaceMenu = placeMenu; }
MenuPlacer PopupHost() { return PlaceMenu; }

void SetModalAnswerSource(ModalAnswerSource source) { AnswerSource = source; }

int AskModalAnswerSource(const ModalRequest& request) {
    return AnswerSource ? AnswerSource(request) : ModalNotAnswered;
}

bool HasInteractiveDisplay() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    if (PlaceMenu != nullptr) return true;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

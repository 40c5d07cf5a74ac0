/*
 * Walks a widget's accessibility tree depth first and reports the controls whose name is empty.
 * UnnamedControls starts the walk at the root's interface, and Collect adds to one shared list as
 * it descends, so a parent comes before its children.
 */
#include "tests/support/accessible_names.h"

#include <QAccessible>
#include <algorithm>

namespace {

// Only these roles are required to have a name; other nodes are passed through to reach their
// children.
constexpr QAccessible::Role ControlRoles[] = {
    QAccessible::PushButton, QAccessible::CheckBox,  QAccessible::RadioButton,  QAccessible::ComboBox,
    QAccessible::SpinBox,    QAccessible::EditableText, QAccessible::List,       QAccessible::Tree,
    QAccessible::Table,      QAccessible::PageTab,   QAccessible::ProgressBar,  QAccessible::Slider,
    QAccessible::ButtonMenu, QAccessible::ButtonDropDown,
};

void Collect(QAccessibleInterface* node, std::vector<std::string>& unnamed, int depth) {
    // The depth limit bounds the recursion: nodes at depths 0 to 30 are examined. A root without
    // an interface ends here too, leaving the list empty.
    if (node == nullptr || depth > 30) return;
    const bool control = std::find(std::begin(ControlRoles), std::end(ControlRoles), node->role()) != std::end(ControlRoles);
    // A name made only of spaces counts as missing.
    if (control && node->text(QAccessible::Name).trimmed().isEmpty()) {
        // An accessible node need not have a QObject behind it.
        const QObject* object = node->object();
        unnamed.push_back("role " + std::to_string(node->role()) + " " +
                          (object ? object->metaObject()->className() + std::string(" ") + object->objectName().toStdString()
                                  : std::string("(no object)")));
    }
    // A spin's number box is part of the spin, which its name covers.
    if (node->role() == QAccessible::SpinBox || node->role() == QAccessible::ComboBox) return;
    for (int i = 0; i < node->childCount(); ++i) Collect(node->child(i), unnamed, depth + 1);
}

}  // namespace

std::vector<std::string> UnnamedControls(QWidget* root) {
    std::vector<std::string> unnamed;
    Collect(QAccessible::queryAccessibleInterface(root), unnamed, 0);
    return unnamed;
}

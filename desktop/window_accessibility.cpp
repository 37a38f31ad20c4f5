#include "desktop/window_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

#include "desktop/port_box.h"
#include "desktop/web_link.h"

namespace {

class PortBoxAccessible : public QAccessibleWidget {
  public:
    explicit PortBoxAccessible(PortBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return box()->currentText();
        }
        return QAccessibleWidget::text(kind);  // the name set on the box: "Port"
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = box()->isEditable();
        state.expandable = true;
        return state;
    }
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction()) {
            box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

class WebLinkAccessible : public QAccessibleWidget {
  public:
    explicit WebLinkAccessible(WebLink* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value || kind == QAccessible::Description) {
            return link()->address().toString();
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << pressAction();
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            link()->follow();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  private:
    WebLink* link() const { return static_cast<WebLink*>(widget()); }
};

// Qt asks with each class name of the object's ancestry, most derived first.
QAccessibleInterface* windowAccessibility(const QString& className, QObject* object) {
    if (className == QLatin1String("MainWindow")) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    if (className == QLatin1String("PortBox")) {
        return new PortBoxAccessible(static_cast<PortBox*>(object));
    }
    if (className == QLatin1String("WebLink")) {
        return new WebLinkAccessible(static_cast<WebLink*>(object));
    }
    return nullptr;
}

}  // namespace

void installWindowAccessibility() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(windowAccessibility);
    }
}

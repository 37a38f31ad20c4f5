#include "desktop/port_box.h"

#include <QLineEdit>
#include <algorithm>

#include "app/adapter_texts.h"
#include "desktop/fixed_texts.h"

namespace {

bool isUsbAdapter(const SerialPortInfo& port) {
    return port.description.find("USB") != std::string::npos;
}

QString listedText(const SerialPortInfo& port, const Catalogue* language) {
    const QString name = QString::fromStdString(port.name);
    const QString description = shownText(language, portDescription(port));
    if (description.isEmpty()) {
        return name;
    }
    return name + QStringLiteral("  (") + description + QStringLiteral(")");
}

// A stable name is its own entry below the port it points at, so that it can be
// picked: it opens the same port after the cable is plugged in again.
QString stableNameText(const std::string& stableName, const SerialPortInfo& port) {
    return QString::fromStdString(stableName) + QStringLiteral("  (same as ") +
           QString::fromStdString(port.name) + QStringLiteral(")");
}

}  // namespace

void putUsbAdaptersFirst(std::vector<SerialPortInfo>& ports) {
    std::stable_partition(ports.begin(), ports.end(), isUsbAdapter);
}

PortBox::PortBox(PortLister lister, QWidget* parent)
    : QComboBox(parent), lister_(std::move(lister)) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(22);
    lineEdit()->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
    // The text inside takes the keyboard at step 2: it is the port, too.
    setAccessibleName(QStringLiteral("Port"));
    lineEdit()->setAccessibleName(QStringLiteral("Port"));
    refresh();
}

void PortBox::refresh() {
    const std::string kept = chosenDevicePath();
    std::vector<SerialPortInfo> ports = lister_();
    putUsbAdaptersFirst(ports);
    clear();
    for (const SerialPortInfo& port : ports) {
        addItem(listedText(port, language_), QString::fromStdString(port.name));
        for (const std::string& stableName : port.stableNames) {
            addItem(stableNameText(stableName, port), QString::fromStdString(stableName));
        }
    }
    const int index = findData(QString::fromStdString(kept));
    if (index >= 0) {
        setCurrentIndex(index);
    } else if (!kept.empty()) {
        setEditText(QString::fromStdString(kept));
    }
}

std::string PortBox::chosenDevicePath() const {
    const int index = currentIndex();
    // A listed port shows its description beside the path; the path is what opens.
    if (index >= 0 && currentText() == itemText(index)) {
        return itemData(index).toString().toStdString();
    }
    return currentText().trimmed().toStdString();
}

void PortBox::setLanguage(const Catalogue* language) {
    language_ = language;
    refresh();
}

void PortBox::showPopup() {
    refresh();
    QComboBox::showPopup();
}

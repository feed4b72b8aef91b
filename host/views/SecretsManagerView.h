#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace corvane {

class SecretsStore;
class WrappingText;

// The secrets window's content: a form that adds or replaces a named secret, and the list of
// the stored names, each with a button that deletes it. It never shows a stored value, and
// the value field is masked. The names are read from the store when it is built.
class SecretsManagerView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 600;

    SecretsManagerView(SecretsStore& store, std::function<void()> onClose, QWidget* parent = nullptr);

    // A name the deck can refer to as "$secret{name}": one or more ASCII letters, digits, "_",
    // "." or "-", and nothing else: no blank, no line break, not even at its end.
    static bool isValidName(const QString& name);

    // Both fields are filled and the name is valid; "Add" is enabled exactly then.
    bool isValidInput() const;

    const std::vector<std::string>& secretNames() const { return secretNames_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }

    // Saves the typed secret (adding it or replacing its value) and empties the form; when
    // the keyring refuses it, says so and keeps what was typed.
    void addSecret();
    // Deletes the stored secret without asking; a failure shows in the list read again.
    void deleteSecret(const std::string& name);

private:
    QWidget* buildForm();
    void inputChanged();
    void showError(std::optional<QString> message);
    void reloadNames();
    QWidget* nameRow(const std::string& name, QWidget* parent);
    QWidget* emptyState(QWidget* parent);

    SecretsStore& store_;
    std::vector<std::string> secretNames_;
    std::optional<QString> errorMessage_;

    QLineEdit* nameField_ = nullptr;
    QLineEdit* valueField_ = nullptr;
    WrappingText* error_ = nullptr;
    WrappingText* hint_ = nullptr;
    QVBoxLayout* stored_ = nullptr;
    QPushButton* add_ = nullptr;
};

}  // namespace corvane

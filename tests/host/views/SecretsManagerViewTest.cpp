/*
 * Drives the secrets window through its widgets and public methods, on top of a simulated keyring
 * that can be told to refuse an operation. Input goes from the form through the view and
 * SecretsStore into that keyring, and the tests look at both ends: what was stored and what the
 * window shows. The view reads the names when it is built, so the keyring has to be prepared
 * before open() is called. Rows are replaced after changes, which is why the list is read only
 * after pending events have run.
 */
#include "host/external/SecretsStore.h"
#include "host/views/SecretsManagerView.h"
#include "host/views/WrappingText.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace corvane {
namespace {

using Operation = SimulatedSecretStore::Operation;

TEST(SecretNameTest, ValidNamesAreTheWholeTextOfLettersDigitsAndThreeMarks) {
    // No mark needs a letter beside it: "..." and "-" alone are valid, and a name may start with a
    // digit.
    for (const char* name : {"github_token", "api.key-2", "A", "0", "a_b.c-d", "Z-._9", "...", "-"}) {
        EXPECT_TRUE(SecretsManagerView::isValidName(QString::fromUtf8(name))) << name;
    }
    // A line break is invalid anywhere, also last: the pattern must reach the end of the text,
    // not the end of its first line.
    for (const char* name : {"", "my token", " token", "token ", "caf\u00e9", "a/b", "a\\b", "name\n", "name\r\n",
                             "\nname", "na\nme", "tab\t", "$secret{x}", "x}", "\u540d\u524d", "token\u00a0"}) {
        // The quotes around the name make spaces and line breaks at its ends visible in a failure
        // message.
        EXPECT_FALSE(SecretsManagerView::isValidName(QString::fromUtf8(name))) << '"' << name << '"';
    }
}

// Owns the simulated keyring, the store on top of it and the view, along with a count of the close
// requests. Each test gets fresh ones, with one secret already stored.
class SecretsManagerViewTest : public testing::Test {
protected:
    // Goes straight into the keyring, past the view. It is not counted among the write calls, so a
    // test can expect zero writes afterwards.
    void SetUp() override { store.setItem(secrets.service(), "zeta", "z-value"); }

    // The view as the window builds it: names read from the store at that moment.
    SecretsManagerView& open() {
        view = std::make_unique<SecretsManagerView>(secrets, [this] { ++closes; });
        // Without show(), isVisible() would be false for each child, and the checks of the error
        // message and the empty state would mean nothing.
        view->show();
        return *view;
    }

    template <class Widget>
    Widget& child(const char* name) {
        auto* widget = view->findChild<Widget*>(QString::fromLatin1(name));
        // Throws because a reference cannot be empty. GoogleTest reports the exception as a
        // failure of the running test, with the missing name in its text.
        if (!widget) throw std::runtime_error(std::string("no child ") + name);
        return *widget;
    }
    QLineEdit& nameField() { return child<QLineEdit>("nameField"); }
    QLineEdit& valueField() { return child<QLineEdit>("valueField"); }
    QPushButton& addButton() { return child<QPushButton>("addButton"); }
    QString hint() { return child<WrappingText>("referenceHint").text(); }
    WrappingText& error() { return child<WrappingText>("errorMessage"); }

    void type(const QString& name, const QString& value) {
        nameField().setText(name);
        valueField().setText(value);
    }

    // The names the list shows, top to bottom; the empty state shows none.
    // Lets the rebuilt list show and the replaced rows go, as the event loop would.
    static void settle() {
        // The order matters: pending events run first and may themselves schedule deletions.
        // processEvents() leaves deferred deletions from outside an event loop alone, so those are
        // sent explicitly; otherwise the old rows would still be found beside the new ones.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::vector<std::string> listedNames() {
        settle();
        std::vector<std::string> names;
        for (auto* text : view->findChildren<WrappingText*>(QStringLiteral("secretName"))) {
            names.push_back(text->text().toStdString());
        }
        return names;
    }
    bool showsEmptyState() {
        settle();
        auto* empty = view->findChild<QWidget*>(QStringLiteral("emptyState"));
        // Existing is not enough, since the widget may be there but hidden while the list has
        // names.
        return empty && empty->isVisible();
    }
    QToolButton* deleteButtonOf(const QString& name) {
        for (auto* button : view->findChildren<QToolButton*>(QStringLiteral("deleteButton"))) {
            // The rows' buttons share one object name; the accessible name, such as "Delete zeta",
            // tells them apart.
            if (button->accessibleName() == QStringLiteral("Delete ") + name) return button;
        }
        return nullptr;
    }

    // The declaration order matters: secrets works on store and the view uses secrets, so the
    // view, declared later, is destroyed before both.
    SimulatedSecretStore store;
    SecretsStore secrets{store, "dev.corvane.host.secrets"};
    std::unique_ptr<SecretsManagerView> view;
    int closes = 0;
};

TEST_F(SecretsManagerViewTest, AddIsEnabledOnlyForAValidNameWithAValue) {
    open();
    struct Case {
        const char* name;
        const char* value;
        bool enabled;
    };
    // A value of three spaces counts as a value: only an empty one blocks the button. The name has
    // to be valid as well.
    for (const Case& input :
         {Case{"github_token", "ghp_1", true}, Case{"api.key-2", "   ", true}, Case{"github_token", "", false},
          Case{"", "value", false}, Case{"my token", "value", false}, Case{"caf\u00e9", "value", false},
          Case{"a/b", "value", false}, Case{"token\n", "value", false}}) {
        type(QString::fromUtf8(input.name), QString::fromUtf8(input.value));
        EXPECT_EQ(addButton().isEnabled(), input.enabled) << '"' << input.name << "\" / \"" << input.value << '"';
        EXPECT_EQ(view->isValidInput(), input.enabled);
    }
    // A click on a disabled "Add", or a call while the input is invalid, stores nothing.
    type(QStringLiteral("token\n"), QStringLiteral("value"));
    // Calling the method directly goes past the disabled button, so addSecret() itself has to
    // check the input. The one item left is the "zeta" from SetUp().
    view->addSecret();
    EXPECT_EQ(store.itemCount(), 1u);
    EXPECT_EQ(store.calls(Operation::write), 0);
}

TEST_F(SecretsManagerViewTest, TheHintFollowsEveryKeystroke) {
    open();
    EXPECT_EQ(hint(), QStringLiteral("YAML: $secret{name}"));
    nameField().setFocus();
    QString typed;
    for (const QChar c : QStringLiteral("my key")) {
        // Real key events, one character at a time. The hint repeats the text as typed, even "my
        // key", which is not a valid name.
        QTest::keyClicks(&nameField(), QString(c));
        typed += c;
        EXPECT_EQ(hint(), QStringLiteral("YAML: $secret{%1}").arg(typed));
    }
    // Six characters were typed, so six steps back empty the field and the placeholder "name"
    // returns.
    for (int i = 0; i < 6; ++i) QTest::keyClick(&nameField(), Qt::Key_Backspace);
    EXPECT_EQ(hint(), QStringLiteral("YAML: $secret{name}"));
}

TEST_F(SecretsManagerViewTest, AddStoresTheSecretEmptiesTheFormAndListsTheNameInItsPlace) {
    open();
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"zeta"}));
    type(QStringLiteral("Alpha.key-1"), QStringLiteral("s3cr3t"));
    // The first secret is added by a click and the second by a direct call, which covers both ways
    // into the same method.
    QTest::mouseClick(&addButton(), Qt::LeftButton);
    EXPECT_EQ(store.item(secrets.service(), "Alpha.key-1"), "s3cr3t");
    EXPECT_TRUE(nameField().text().isEmpty());
    EXPECT_TRUE(valueField().text().isEmpty());
    EXPECT_EQ(hint(), QStringLiteral("YAML: $secret{name}"));
    // Emptying the form also has to disable the button again, as an empty name is invalid.
    EXPECT_FALSE(addButton().isEnabled());
    EXPECT_FALSE(view->errorMessage());
    type(QStringLiteral("beta"), QStringLiteral("b"));
    view->addSecret();
    // Code-point order: upper-case letters before lower-case ones.
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"Alpha.key-1", "beta", "zeta"}));
    EXPECT_EQ(view->secretNames(), listedNames());
}

TEST_F(SecretsManagerViewTest, AddingAStoredNameReplacesItsValue) {
    open();
    type(QStringLiteral("zeta"), QStringLiteral("new value"));
    view->addSecret();
    EXPECT_EQ(store.item(secrets.service(), "zeta"), "new value");
    // Replaced and not added: the count stays at one, and the name is listed once.
    EXPECT_EQ(store.itemCount(), 1u);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"zeta"}));
}

TEST_F(SecretsManagerViewTest, ARefusedSaveSaysSoAndKeepsWhatWasTyped) {
    open();
    // The failure stays in force until it is reset with std::nullopt, as happens further down.
    store.setFailure(Operation::write, SecretStoreFailure{2, "locked"});
    type(QStringLiteral("github_token"), QStringLiteral("ghp_secret"));
    view->addSecret();
    EXPECT_EQ(view->errorMessage(), QStringLiteral("Failed to save secret to the keyring."));
    EXPECT_TRUE(error().isVisible());
    EXPECT_EQ(error().text(), QStringLiteral("Failed to save secret to the keyring."));
    // The form is emptied only after a successful save, so the user can try again without typing
    // the secret a second time.
    EXPECT_EQ(nameField().text(), QStringLiteral("github_token"));
    EXPECT_EQ(valueField().text(), QStringLiteral("ghp_secret"));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"zeta"}));

    // The message stays while the user edits, and goes with the next successful save.
    type(QStringLiteral("github"), QStringLiteral("ghp_secret"));
    EXPECT_TRUE(error().isVisible());
    store.setFailure(Operation::write, std::nullopt);
    view->addSecret();
    EXPECT_FALSE(view->errorMessage());
    EXPECT_FALSE(error().isVisible());
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"github", "zeta"}));
}

TEST_F(SecretsManagerViewTest, DeletingTheLastSecretShowsTheEmptyState) {
    // Stored before open(), because the view reads the names when it is built.
    store.setItem(secrets.service(), "alpha", "a");
    open();
    EXPECT_FALSE(showsEmptyState());
    QToolButton* alpha = deleteButtonOf(QStringLiteral("alpha"));
    ASSERT_TRUE(alpha);
    QTest::mouseClick(alpha, Qt::LeftButton);
    EXPECT_FALSE(store.item(secrets.service(), "alpha"));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"zeta"}));
    // The button is looked up again, since the first deletion rebuilt the rows. listedNames()
    // above has already cleared the old ones away.
    QTest::mouseClick(deleteButtonOf(QStringLiteral("zeta")), Qt::LeftButton);
    EXPECT_EQ(store.itemCount(), 0u);
    EXPECT_TRUE(listedNames().empty());
    EXPECT_TRUE(showsEmptyState());
}

TEST_F(SecretsManagerViewTest, AFailedDeleteIsSilentAndTheNameStaysListed) {
    open();
    store.setFailure(Operation::remove, SecretStoreFailure{2, "locked"});
    // Unlike a refused save, a refused deletion sets no message; the name that stays in the list
    // is the only sign of it.
    view->deleteSecret("zeta");
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"zeta"}));
    EXPECT_FALSE(view->errorMessage());
}

TEST_F(SecretsManagerViewTest, AKeyringThatCannotBeReadShowsTheEmptyState) {
    // Set before open(), so that the very first reading fails. The keyring still holds "zeta", yet
    // the window looks as if it were empty.
    store.setFailure(Operation::accounts, SecretStoreFailure{2, "no service"});
    open();
    EXPECT_TRUE(listedNames().empty());
    EXPECT_TRUE(showsEmptyState());
}

TEST_F(SecretsManagerViewTest, NamesAreShownAsPlainText) {
    store.setItem(secrets.service(), "<b>bold</b>", "x");
    open();
    // The tags are part of the name and must come back unchanged. The name sorts first because "<"
    // comes before the letters.
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"<b>bold</b>", "zeta"}));
}

TEST_F(SecretsManagerViewTest, TheValueIsMaskedAndNeverShownOrLogged) {
    // Created before the view, so that what the view logs while it is being built is captured too.
    host_test::LogCapture log;
    open();
    EXPECT_EQ(valueField().echoMode(), QLineEdit::Password);
    const QString value = QStringLiteral("ghp_TopSecretValue");
    type(QStringLiteral("github_token"), value);
    EXPECT_EQ(valueField().displayText().count(value), 0);
    // Texts are shown by two kinds of widget, so both are searched for the value.
    for (auto* text : view->findChildren<WrappingText*>()) EXPECT_FALSE(text->text().contains(value));
    for (auto* label : view->findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains(value));
    // Once with success and once refused, because either path may write to the log.
    view->addSecret();
    store.setFailure(Operation::write, SecretStoreFailure{2, "locked"});
    type(QStringLiteral("github_token"), value);
    view->addSecret();
    // Something must have been logged; otherwise the next check would pass on an empty log and
    // prove nothing.
    EXPECT_FALSE(log.lines().empty());
    EXPECT_FALSE(log.contains(value));
}

TEST_F(SecretsManagerViewTest, DoneRunsTheCloseCallback) {
    open();
    QTest::mouseClick(&child<QPushButton>("doneButton"), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace corvane

#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace bf
{

class Settings;

// The "Check mail behavior" page of the Options dialog: what the check-mail
// dialog does with checked and unchecked items, and the attachment skip list.
class OptionsCheckMailPage : public QWidget
{
    Q_OBJECT
public:
    // The mailbox lists offer "In", "Trash" and the custom mailboxes.
    OptionsCheckMailPage(const QStringList &customMailboxes, QWidget *parent = nullptr);

    // The controls of one of the two groups.
    struct ItemGroup {
        QCheckBox *transfer = nullptr;
        QComboBox *mailbox = nullptr;
        QRadioButton *deleteFromServer = nullptr;
        QRadioButton *keepOnServer = nullptr;
    };

    void fill(const Settings &settings);
    // Writes both groups, then erases SkipAttachments and writes the skip list
    // again while its box is ticked.
    void writeTransferRules(Settings &settings) const;
    void writeSkipList(Settings &settings) const;

    // Skip-list editing, as the buttons do it.
    void addExtension();
    void deleteExtension();

    const ItemGroup &checked() const { return m_checked; }
    const ItemGroup &unchecked() const { return m_unchecked; }
    QCheckBox *skipBox() const { return m_skip; }
    QLineEdit *extensionEdit() const { return m_extension; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QTreeWidget *extensionList() const { return m_list; }
    QStringList extensions() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ItemGroup makeGroup(const QStringList &mailboxes);
    void fillGroup(ItemGroup &group, const Settings &settings, const QString &section,
                   const QString &transferKey, bool transferDefault);
    void writeGroup(const ItemGroup &group, Settings &settings, const QString &section,
                    const QString &transferKey) const;
    void skipToggled();
    void updateListWidth();

    ItemGroup m_checked;
    ItemGroup m_unchecked;
    QCheckBox *m_skip;
    QLineEdit *m_extension;
    QPushButton *m_add;
    QPushButton *m_delete;
    QTreeWidget *m_list;
};

} // namespace bf

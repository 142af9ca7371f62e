#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace bf
{

// The about box ("About Brightfern Mail v2.0"): the credit text with the
// maker's contact link and the home page, the versions of the program and of
// the libraries it runs on, and an edition notice. Not modal, above the other
// windows, visible from its creation; "OK" hides it, and it goes with its
// parent.
class TAbout : public QDialog
{
    Q_OBJECT
public:
    // Opens an address (mailto: or http:) for the links.
    using UrlOpener = std::function<void(const QString &url)>;

    explicit TAbout(QWidget *parent = nullptr, UrlOpener opener = {});

    QLabel *creditLabel() const { return m_credit; }
    QLabel *versionsLabel() const { return m_versions; }
    QPushButton *okButton() const { return m_ok; }
    QLabel *folderLabel() const { return m_folder; }

    // Names the program folder in use (the store, settings and attachments).
    void setProgramFolder(const QString &folder);

    // What a click on a link does.
    void openLink(const QString &url);

private:
    UrlOpener m_opener;
    QLabel *m_credit;
    QLabel *m_versions;
    QLabel *m_folder;
    QPushButton *m_ok;
};

} // namespace bf

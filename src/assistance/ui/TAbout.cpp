/*
 * Builds and shows the about box in its constructor. It holds a credit text with contact and
 * home-page links, a library version table, a hidden program-folder line, an edition notice and an
 * OK button. Link clicks reach openLink, which uses the opener given at construction or the
 * desktop. setProgramFolder may come after the box is visible; the fixed-size layout then grows
 * it.
 */
#include "TAbout.h"

#include "assistance/LibraryVersions.h"
#include "assistance/ProductAddresses.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace bf
{

TAbout::TAbout(QWidget *parent, UrlOpener opener) : QDialog(parent), m_opener(std::move(opener))
{
    setObjectName(QStringLiteral("TAbout"));
    setWindowTitle(QStringLiteral("About Brightfern Mail v2.0"));
    // A fixed-size, always-on-top dialog with only a title and a close button; setModal(false)
    // leaves other windows usable.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(false);

    const QString contact = ProductAddresses::contactEmail();
    const QString home = ProductAddresses::homePage();
    auto *info = new QGroupBox(QStringLiteral("Program info:"));
    // Both addresses are HTML-escaped because they go into rich text and into href attributes.
    m_credit = new QLabel(
        QStringLiteral("<p><b>Brightfern Mail</b> version 2.0<br>"
                       "A mail client for one person: it fetches mail over POP3 and IMAP4, keeps "
                       "it in mailboxes on this computer, and writes and sends mail over SMTP.</p>"
                       "<p>Written by the Brightfern Mail developers. Questions and comments are "
                       "welcome at <a style=\"color:#0000ff\" href=\"mailto:%1\">%1</a>.</p>"
                       "<p>Home page: <a style=\"color:#0000ff\" href=\"%2\">%2</a></p>")
            .arg(contact.toHtmlEscaped(), home.toHtmlEscaped()));
    m_credit->setObjectName(QStringLiteral("creditLabel"));
    m_credit->setWordWrap(true);
    m_credit->setTextFormat(Qt::RichText);
    m_credit->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // External links are off, so every click arrives as linkActivated and thus at openLink.
    m_credit->setOpenExternalLinks(false);
    m_credit->setMinimumWidth(380);
    connect(m_credit, &QLabel::linkActivated, this, &TAbout::openLink);

    QStringList rows;
    // One row per library; names and versions are escaped like the addresses.
    for (const auto &[name, version] : LibraryVersions::all())
        rows << QStringLiteral("<tr><td>%1</td><td>&nbsp;&nbsp;%2</td></tr>")
                    .arg(name.toHtmlEscaped(), version.toHtmlEscaped());
    m_versions = new QLabel(QStringLiteral("Running on:<table>") + rows.join(QString()) +
                            QStringLiteral("</table>"));
    m_versions->setObjectName(QStringLiteral("versionsLabel"));
    m_versions->setTextFormat(Qt::RichText);
    m_versions->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_folder = new QLabel;
    m_folder->setObjectName(QStringLiteral("folderLabel"));
    // Plain text shows a folder name holding "<" or "&" as it is.
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_folder->setWordWrap(true);
    m_folder->hide();

    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->addWidget(m_credit);
    infoLayout->addWidget(m_versions);
    infoLayout->addWidget(m_folder);

    auto *edition = new QGroupBox;
    auto *editionLayout = new QVBoxLayout(edition);
    auto *notice = new QLabel(QStringLiteral("Free edition for personal use."));
    notice->setObjectName(QStringLiteral("editionLabel"));
    editionLayout->addWidget(notice);

    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setDefault(true);
    // OK hides the box rather than closing it; it lives on until its parent goes.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::hide);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(edition);
    layout->addLayout(buttons);
    // SetFixedSize pins the dialog to the layout's size hint, so showing the folder line later
    // resizes it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

void TAbout::setProgramFolder(const QString &folder)
{
    m_folder->setText(QStringLiteral("Program folder: ") + QDir::toNativeSeparators(folder));
    // An empty folder hides the line.
    m_folder->setVisible(!folder.isEmpty());
}

void TAbout::openLink(const QString &url)
{
    if (m_opener)
        m_opener(url);
    else
        QDesktopServices::openUrl(QUrl(url));
}

} // namespace bf

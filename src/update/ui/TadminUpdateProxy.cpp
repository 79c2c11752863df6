/*
 * A dialog that edits the online update's proxy entries of a shared TLocSettings object. The
 * constructor builds and lays out the widgets, wires the buttons and then calls FormCreate to fill
 * the fields from the settings, deciphering user name and password. Button1Click fills host and
 * port from GetIEProxyServer for "HTTP" and ticks the proxy box when a host came back. btnOKClick
 * is the only place that writes: it checks the port, enciphers the credentials, copies every field
 * into the settings, saves them and closes with accept. Cancel leaves the settings untouched.
 */
#include "TadminUpdateProxy.h"

#include "foundation/Messages.h"
#include "foundation/TLocSettings.h"
#include "foundation/ui/ExceptionHandler.h"
#include "foundation/ui/TEditN.h"
#include "platform/AppException.h"
#include "update/ProxySettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TadminUpdateProxy::TadminUpdateProxy(TLocSettings &settings, QWidget *parent) : QDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Proxy für Internet-Verbindung"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(
        QStringLiteral(
            "In größeren Einrichtungen laufen die Internet-Verbindungen oft über sogenannte Proxy-Server. Diese "
            "können - abhängig von ihrer Konfiguration - eine direkte Verbindung des Online-Update mit dem Internet "
            "verhindern.\n\nWenn das Online-Update fehlschlägt und eine Verbindung zum Update-Server dauerhaft "
            "nicht möglich ist, sollten Sie hier die Proxyeinstellungen Ihres Netzwerks eintragen. Sie können diese "
            "automatisch von Ihrem Browser lesen und im Zweifelsfall von Ihrem Netzwerkadministrator "
            "erfragen.\n\nHinweis: Proxies mit Authentifizierung werden zur Zeit nicht unterstützt, sie müssen "
            "dann das Aktualisierungsaket manuell herunterladen und über den Aktualisierungsassistenten "
            "installieren."),
        this);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);

    cbProxy = new QCheckBox(QStringLiteral("Anfragen an das Internet über folgendes Proxy leiten"), this);
    edIP = new QLineEdit(this);
    edPort = new TEditN(this);
    edPort->setEditType(TEditTypes::etString);
    eduser = new QLineEdit(this);
    edpw = new QLineEdit(this);
    // The password is typed masked; it is stored only in enciphered form, through btnOKClick.
    edpw->setEchoMode(QLineEdit::Password);
    Button1 = new QPushButton(QStringLiteral("Automatisch ermitteln"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), this);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("IP Adresse:"), edIP);
    fields->addRow(QStringLiteral("Port:"), edPort);
    fields->addRow(QStringLiteral("Benutzer"), eduser);
    fields->addRow(QStringLiteral("Kennwort"), edpw);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(cbProxy);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setFixedWidth(520);

    connect(Button1, &QPushButton::clicked, this, &TadminUpdateProxy::Button1Click);
    // OK goes through a lambda so that an exception from btnOKClick, such as ConvertError for a
    // bad port, is shown by AppExceptionHandler instead of leaving the slot. accept is then never
    // reached, so the dialog stays open for a correction.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        try {
            btnOKClick();
        } catch (...) {
            // As every error that no handler reports: the exception dialog.
            AppExceptionHandler(std::current_exception());
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs last because it writes into the widgets created above.
    FormCreate();
}

TadminUpdateProxy::~TadminUpdateProxy() = default;

void TadminUpdateProxy::FormCreate()
{
    // The flag is stored as "J" or "N"; any other value shows as unticked.
    cbProxy->setChecked(m_settings.proxy == QLatin1String("J"));
    edIP->setText(m_settings.proxyserver);
    // The port is kept as a number, so an unset 0 shows as "0".
    edPort->setText(QString::number(m_settings.proxyport));
    // Both credentials share one try block. If either deciphering throws a std::exception, both
    // fields are cleared, so a user name set just before a failing password does not stay behind
    // alone.
    try {
        eduser->setText(DecryptProxyCredential(m_settings.proxyuser));
        edpw->setText(DecryptProxyCredential(m_settings.proxypw));
    } catch (const std::exception &) {
        eduser->clear();
        edpw->clear();
    }
}

void TadminUpdateProxy::Button1Click()
{
    try {
        TIEProxyServer server;
        GetIEProxyServer(QStringLiteral("HTTP"), server);
        edIP->setText(server.server);
        edPort->setText(QString::number(server.port));
        // The port text comes from QString::number and is never empty, so in effect the box
        // follows whether a non-blank host was found. An empty host unticks it.
        cbProxy->setChecked(!edIP->text().trimmed().isEmpty() && !edPort->text().trimmed().isEmpty());
    } catch (const std::exception &) {
        // Fields set before the exception keep their new values.
        ShowError(QStringLiteral("Die Einstellungen konnten nicht automatisch abgerufen werden"));
    }
}

void TadminUpdateProxy::btnOKClick()
{
    bool ok = false;
    // Parses the trimmed text, so " 8080 " gives 8080. Empty text, "80a" or a number outside int
    // range leave ok false.
    const int port = edPort->text().trimmed().toInt(&ok);
    if (!ok)
        throw ConvertError(QLatin1Char('\'') + edPort->text() + QStringLiteral("' ist keine gültige ganze Zahl."));
    // Both credentials are enciphered into locals first, so a throw here leaves m_settings
    // unchanged.
    const QString user = EncryptProxyCredential(eduser->text());
    const QString password = EncryptProxyCredential(edpw->text());
    m_settings.proxy = cbProxy->isChecked() ? QStringLiteral("J") : QStringLiteral("N");
    m_settings.proxyserver = edIP->text();
    m_settings.proxyuser = user;
    m_settings.proxypw = password;
    m_settings.proxyport = port;
    // If saving throws, the in-memory settings already hold the new values, but the dialog stays
    // open.
    SaveSettings(m_settings);
    accept();
}

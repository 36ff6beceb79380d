#include "core/HostnameInfo.h"

#include <QTest>

using pexi::HostnameError;
using pexi::HostnameInfo;

class TestHostnameInfo : public QObject
{
    Q_OBJECT

private slots:
    void parsing_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("components");
        QTest::addColumn<bool>("exactOnly");

        const auto row = [](const char *name, const QString &input, const QStringList &components,
                            bool exactOnly) {
            QTest::newRow(name) << input << components << exactOnly;
        };
        row("url with port, path, upper case", "https://Accounts.Google.com:443/x?y",
            {"google", "google.com", "accounts.google.com"}, false);
        row("co.uk style", "www.bbc.co.uk", {"bbc", "bbc.co.uk", "www.bbc.co.uk"}, false);
        row("scheme-relative url", "//Example.com/login", {"example", "example.com"}, false);
        row("surrounding blanks", "  example.com\n", {"example", "example.com"}, false);
        row("user info dropped", "ftp://me:secret@Files.Example.org/",
            {"example", "example.org", "files.example.org"}, false);
        row("trailing dot", "www.example.com.", {"example", "example.com", "www.example.com"},
            false);
        row("unicode upper case", "https://SHOP.BÜCHER.de",
            {"xn--bcher-kva", "xn--bcher-kva.de", "shop.xn--bcher-kva.de"}, false);
        row("private suffix", "user1.github.io", {"user1", "user1.github.io"}, false);
        row("public suffix itself", "github.io", {"github", "github.io"}, false);
        row("ipv4", "http://192.168.1.1:8080/admin", {"192.168.1.1"}, true);
        row("numeric last label", "999.1.1.1", {"999.1.1.1"}, true);
        row("ipv6 with brackets and port", "[2001:DB8::1]:443", {"2001:db8::1"}, true);
        row("bare ipv6", "::1", {"::1"}, true);
        row("localhost with port", "localhost:3000", {"localhost"}, true);
        row("single label, trailing dot", "http://Intranet./wiki", {"intranet"}, true);
    }

    void parsing()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, components);
        QFETCH(bool, exactOnly);

        const HostnameInfo info = HostnameInfo::fromString(input);
        QCOMPARE(info.host(), components.last());
        QCOMPARE(info.components(), components);
        QCOMPARE(info.mainName(), components.first());
        QCOMPARE(info.isAddressOrSingleLabel(), exactOnly);
        // host() is what gets stored; it must read back to the same host.
        QCOMPARE(HostnameInfo::fromString(info.host()).host(), info.host());
    }

    void invalidInput_data()
    {
        QTest::addColumn<QString>("input");

        QTest::newRow("blank") << " \t ";
        QTest::newRow("scheme only") << "https://";
        QTest::newRow("no host in url") << "file:///etc/passwd";
        QTest::newRow("words") << "not a host";
        QTest::newRow("space in host") << "http://exa mple.com";
        QTest::newRow("empty label") << "a..b";
        QTest::newRow("leading dot") << ".example.com";
        QTest::newRow("two trailing dots") << "example.com..";
        QTest::newRow("wildcard") << "*.example.com";
        QTest::newRow("port out of range") << "example.com:99999";
        QTest::newRow("unclosed bracket") << "[::1";
        QTest::newRow("label of 64 characters") << QString(64, 'a') + ".com";
        QTest::newRow("254 characters") << (QString(63, 'a') + '.').repeated(3) + QString(62, 'b');
    }

    void invalidInput()
    {
        QFETCH(QString, input);

        QVERIFY_THROWS_EXCEPTION(HostnameError, HostnameInfo::fromString(input));
        const HostnameInfo valid = HostnameInfo::fromString("example.com");
        QVERIFY_THROWS_EXCEPTION(HostnameError, valid.matches(input));
        QVERIFY_THROWS_EXCEPTION(HostnameError, valid.matches(input, false));
    }

    void matching_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("ignoringSubdomains");
        QTest::addColumn<bool>("expected");

        const auto row = [](const char *name, const char *first, const char *second, bool ignoring,
                            bool expected) {
            QTest::newRow(name) << QString::fromUtf8(first) << QString::fromUtf8(second) << ignoring
                                << expected;
        };
        row("subdomain and parent", "accounts.google.com", "google.com", true, true);
        row("sibling subdomains", "mail.google.com", "accounts.google.com", true, true);
        row("different domains", "google.com", "example.com", true, false);
        row("co.uk neighbours", "bbc.co.uk", "itv.co.uk", true, false);
        row("public suffix vs below it", "co.uk", "bbc.co.uk", true, false);
        row("unicode subdomain", "shop.bücher.de", "xn--bcher-kva.de", true, true);
        row("near miss", "site123.co.uk.evil.com", "site123.co.uk", true, false);
        row("near miss, prefix", "evil-site123.co.uk", "site123.co.uk", true, false);
        row("private suffix users", "user1.github.io", "user2.github.io", true, false);
        row("private suffix subdomain", "www.user1.github.io", "user1.github.io", true, true);
        row("private suffix vs itself", "github.io", "user1.github.io", true, false);
        row("ipv4 neighbours", "192.168.1.1", "192.168.1.2", true, false);
        row("ipv6 spellings", "[::1]:80", "[0:0::1]", true, true);
        row("ipv6 neighbours", "[2001:db8::1]", "2001:db8::2", true, false);
        row("localhost", "localhost:3000", "http://localhost/", true, true);
        row("single label vs below it", "intranet", "wiki.intranet", true, false);
        row("subdomain, exact", "accounts.google.com", "google.com", false, false);
        row("same host, exact", "www.google.com", "https://www.google.com/", false, true);
    }

    void matching()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, ignoringSubdomains);
        QFETCH(bool, expected);

        const HostnameInfo a = HostnameInfo::fromString(first);
        const HostnameInfo b = HostnameInfo::fromString(second);
        QCOMPARE(a.matches(second, ignoringSubdomains), expected);
        QCOMPARE(b.matches(first, ignoringSubdomains), expected);
        QCOMPARE(a.matches(b, ignoringSubdomains), expected);
        if (ignoringSubdomains)
            QCOMPARE(a.matchKey() == b.matchKey(), expected);
        else
            QCOMPARE(a.host() == b.host(), expected);
    }

    // Plain forms are read without QUrl. User info sends the same text through QUrl (which drops
    // it), so every form must read the same both ways, or fail both ways.
    void plainFormsReadAsQUrlReadsThem()
    {
        const auto read = [](const QString &text) {
            try {
                const HostnameInfo info = HostnameInfo::fromString(text);
                return info.components().join(' ') +
                       (info.isAddressOrSingleLabel() ? " exact" : "");
            } catch (const HostnameError &) {
                return QStringLiteral("invalid");
            }
        };
        for (const char *scheme : {"", "https://", "HTTP://", "chrome-extension://", "a+b.c://"}) {
            for (const char *host :
                 {"example.com", "WWW.Example.CO.UK", "a-b.example.org.", "x", "-bad.example",
                  "bad-.example", "a_b.example", "1.2.3.4", "127.1", "0x7f.1", "site42.com",
                  "42.example", "xn--bcher-kva.de", "XN--BCHER-KVA.de", "localhost"}) {
                for (const char *rest : {"", "/", ":8080", ":", ":65536", ":80x", "/login?next=a:b",
                                         "#top", "?q", ":443/path"}) {
                    const QString text = QString(scheme) + host + rest;
                    const QString viaQUrl =
                        QString(*scheme ? scheme : "http://") + "u@" + host + rest;
                    QVERIFY2(read(text) == read(viaQUrl),
                             qPrintable(text + ": " + read(text) + " / " + read(viaQUrl)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestHostnameInfo)
#include "tst_hostnameinfo.moc"

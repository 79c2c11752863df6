/*
 * Tests three small UI helpers. StyleNavHeaders should style every NavPanelHeader below a widget,
 * at any depth and even inside another header, and leave other widgets untouched. NavPanelHeader
 * should paint its gradient horizontally. ProgressBarAdapter should drive a QProgressBar in bytes
 * and scale the values down once they exceed int.
 */
#include "foundation/ui/StyleNavHeaders.h"

#include "TestSupport.h"
#include "foundation/FileUtils.h"
#include "foundation/ui/NavPanelHeader.h"
#include "foundation/ui/ProgressBarAdapter.h"

#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(StyleNavHeaders, StylesEveryHeaderBelowTheControlDepthFirst)
{
    QWidget root;
    auto *panel = new QWidget(&root);
    auto *inner = new QWidget(panel);
    auto *deep = new NavPanelHeader(QStringLiteral("Kinder"), inner);
    auto *direct = new NavPanelHeader(QStringLiteral("Einstellungen"), &root);
    auto *withChild = new NavPanelHeader(QStringLiteral("Info"), panel);
    auto *nested = new NavPanelHeader(QStringLiteral("Unter"), withChild);
    auto *label = new QLabel(QStringLiteral("kein Kopf"), panel);
    const QFont labelFont = label->font();

    StyleNavHeaders(&root);

    // The expected colours come from the root's active palette. The gradient's end is Highlight,
    // and its start is Highlight made 150 % lighter.
    const QColor caption = root.palette().color(QPalette::Active, QPalette::Highlight);
    for (NavPanelHeader *header : {deep, direct, withChild, nested}) {
        EXPECT_EQ(header->font().family(), QStringLiteral("Arial")) << header->text().toStdString();
        EXPECT_EQ(header->font().pointSize(), 13);
        EXPECT_TRUE(header->font().bold());
        EXPECT_EQ(header->gradientTo(), caption);
        EXPECT_EQ(header->gradientFrom(), caption.lighter(150));
        EXPECT_EQ(header->textColor(), root.palette().color(QPalette::Active, QPalette::HighlightedText));
    }
    EXPECT_EQ(label->font(), labelFont);
    // Passing a null widget must simply return.
    StyleNavHeaders(nullptr);
}

TEST(NavPanelHeader, PaintsItsGradientFromLeftToRight)
{
    NavPanelHeader header;
    header.resize(200, 24);
    header.setGradient(Qt::white, Qt::black);
    // White on the left and black on the right, so the first columns must be near white and the
    // last ones near black.
    const QImage shot = header.grab().toImage();
    EXPECT_GT(shot.pixelColor(1, 2).lightness(), 240);
    EXPECT_LT(shot.pixelColor(198, 2).lightness(), 15);
}

TEST(ProgressBarAdapter, DrivesTheBarInBytes)
{
    ScratchDir dir;
    // Sizes 0 and 20000 show that the adapter replaces the bar's 0..7 range with the byte count,
    // including a maximum of 0 for an empty file.
    for (const qsizetype size : {0, 20000}) {
        QFile f(dir.file(QStringLiteral("quelle")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        f.close();
        QProgressBar bar;
        bar.setRange(0, 7);
        ProgressBarAdapter adapter(&bar);
        ASSERT_TRUE(
            CopyFileWithProgress(dir.file(QStringLiteral("quelle")), dir.file(QStringLiteral("ziel")), &adapter));
        EXPECT_EQ(bar.maximum(), size);
        EXPECT_EQ(bar.value(), size);
    }
    // Past the bar's int range the bytes are scaled down alike.
    QProgressBar bar;
    ProgressBarAdapter adapter(&bar);
    // 5 GiB does not fit in int, so the bar receives scaled values. The scaling must keep halves
    // exact, since value * 2 has to equal the maximum.
    const qint64 huge = qint64(5) << 30;
    adapter.setMaximum(huge);
    adapter.setPosition(huge / 2);
    EXPECT_EQ(bar.value() * 2, bar.maximum());
    adapter.setPosition(huge);
    EXPECT_EQ(bar.value(), bar.maximum());
}

/*
 * Checks the helpers that turn sound items into names and content paths: the expansion of numbered
 * ranges, telling clips from sounds, comma-wrapped item lists for whole-name lookups, and the
 * entry paths of sounds, clips and pictures. Each case pairs an input with its exact result, so a
 * change in padding, case or extension handling shows up at once.
 */
#include "engine/SoundItems.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Expansion
{
    const char *value;
    const char *ver;
    QStringList names;
    bool valid;
};

// Builds the expected names from Latin-1 literals.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList l;
    for (const char *n : list)
        l << QString::fromLatin1(n);
    return l;
}

} // namespace

TEST(SoundItems, Expansion)
{
    // In versions 1 and 3 a range like "tv_a_001-004" expands to three-digit names from first to
    // last, with or without the prefix repeated after the dash; version 2 keeps the value as one
    // name, and bounds that are not digits give no names and clear the valid flag.
    const QList<Expansion> cases = {
        {"tv_a_001-tv_a_004", "1", names({"tv_a_001", "tv_a_002", "tv_a_003", "tv_a_004"}), true},
        {"tv_a_001-004", "1", names({"tv_a_001", "tv_a_002", "tv_a_003", "tv_a_004"}), true},
        {"tv_a_010-012", "1", names({"tv_a_010", "tv_a_011", "tv_a_012"}), true},
        {"tv_a_010-012", "2", names({"tv_a_010-012"}), true}, // never a range in version 2
        {"tv_a_010-008", "1", {}, true},                      // last below first: nothing
        {"tv_a_007-007", "1", names({"tv_a_007"}), true},
        {"001-003", "1", names({"001", "002", "003"}), true},
        {"1-3", "3", names({"001", "002", "003"}), true}, // bounds shorter than three characters
        {"a_1-3", "3", {}, false},
        {"hallo", "1", names({"hallo"}), true},
        {"intro.swf", "1", names({"intro.swf"}), true},
        {"x_0a1-003", "1", {}, false}, // not digits: skipped
        {"x_001-0b3", "1", {}, false},
        {"x_001-", "1", {}, false},
        {"-003", "1", {}, false},
    };
    for (const Expansion &c : cases) {
        // The flag starts opposite to the expected value, so a function that never sets it fails
        // the check.
        bool valid = !c.valid;
        EXPECT_EQ(ExpandSoundItem(QString::fromLatin1(c.value), QString::fromLatin1(c.ver), &valid), c.names)
            << c.value << " ver " << c.ver;
        EXPECT_EQ(valid, c.valid) << c.value;
    }
}

TEST(SoundItems, ClipsAndItemLists)
{
    for (const char *clip : {"intro.SWF", "Intro.swf", "a.swf.x"})
        EXPECT_TRUE(IsClipItem(QString::fromLatin1(clip))) << clip;
    for (const char *sound : {"clip.sw", "hallo.wav", "swf"})
        EXPECT_FALSE(IsClipItem(QString::fromLatin1(sound))) << sound;

    // Normalizing lowercases, drops spaces around commas and wraps the list in commas, so
    // ItemListContains matches whole names in any case; an empty list becomes ",,".
    const QString list = NormalizeItemList(QStringLiteral("MM_003 , mm_004"));
    EXPECT_EQ(list, QStringLiteral(",mm_003,mm_004,"));
    EXPECT_TRUE(ItemListContains(list, QStringLiteral("mm_003")));
    EXPECT_TRUE(ItemListContains(list, QStringLiteral("MM_004")));
    EXPECT_FALSE(ItemListContains(list, QStringLiteral("mm_00")));
    EXPECT_EQ(NormalizeItemList(QString()), QStringLiteral(",,"));
}

TEST(SoundItems, ContentPaths)
{
    // Sound entries are snd + version + language + backslash, with the last extension replaced by
    // .ogg or added: "a.b.c" becomes "a.b.ogg".
    EXPECT_EQ(SoundEntry(QStringLiteral("hallo.wav"), QStringLiteral("2"), QStringLiteral("de")),
              QStringLiteral("snd2de\\hallo.ogg"));
    EXPECT_EQ(SoundEntry(QStringLiteral("tv_a_001"), QStringLiteral("1"), QStringLiteral("tr")),
              QStringLiteral("snd1tr\\tv_a_001.ogg"));
    EXPECT_EQ(SoundEntry(QStringLiteral("clip.sw"), QStringLiteral("2"), QStringLiteral("de")),
              QStringLiteral("snd2de\\clip.ogg"));
    EXPECT_EQ(SoundEntry(QStringLiteral("a.b.c"), QStringLiteral("2"), QStringLiteral("de")),
              QStringLiteral("snd2de\\a.b.ogg"));
    // Clip entries keep the name and take no version; pictures get .jpg when they have no
    // extension, and the alternative picture puts "a.jpg" in place of the extension.
    EXPECT_EQ(ClipEntry(QStringLiteral("Intro.swf"), QStringLiteral("de")), QStringLiteral("snd2de\\Intro.swf"));
    EXPECT_EQ(PictureEntry(QStringLiteral("ball.jpg")), QStringLiteral("img\\ball.jpg"));
    EXPECT_EQ(PictureEntry(QStringLiteral("ball")), QStringLiteral("img\\ball.jpg"));
    EXPECT_EQ(AlternativePictureEntry(QStringLiteral("ball.png")), QStringLiteral("img\\balla.jpg"));
    EXPECT_EQ(ExtraPictureEntry(QStringLiteral("pfeil")), QStringLiteral("img\\pfeil.jpg"));
    // A dot in the directory part is not taken as an extension.
    EXPECT_EQ(ChangeFileExt(QStringLiteral("dir.x\\name"), QStringLiteral(".ogg")), QStringLiteral("dir.x\\name.ogg"));
}

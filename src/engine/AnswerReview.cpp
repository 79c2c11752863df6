/*
 * Reads a child's stored results from the ergebnis table and builds the review tree from tests.ini
 * and the part files. AnswerReview shows the pictures of a chosen step on the test window and
 * replays its question. Prepare must run first: ReadTree and show read the test section and
 * tests.ini from the settings it stores in the run. A step chosen during a replay is parked in
 * m_pendingStep with skipSequence set, and the outermost Replay shows it once the playback has
 * unwound.
 */
#include "AnswerReview.h"

#include "ContentSource.h"
#include "EngineMath.h"
#include "RunSetup.h"
#include "SoundItems.h"
#include "StepDefinition.h"
#include "TestDefinition.h"
#include "TestRun.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/AudioPlayer.h"
#include "platform/SqliteStatement.h"

#include <QScopeGuard>

namespace {

// Keys pic0 to pic11 are read for a step's pictures.
constexpr int kMaxReviewPictures = 12;

bool leftOutOfReview(const QString &partName)
{
    switch (ClassifyPart(partName)) {
    case PartKind::Intro2:
    case PartKind::Intro3:
    case PartKind::Outtro2:
    case PartKind::Outtro3:
    // The balloon game has no part file.
    case PartKind::BallonGame:
        return true;
    case PartKind::End:
    case PartKind::Ordinary:
        break;
    }
    return false;
}

// The column is read as text, so a value stored as a number or as digits parses either way; null
// or non-numeric text gives none.
std::optional<int> wholeNumber(const SqliteStatement &q, int column)
{
    if (q.isNull(column))
        return std::nullopt;
    int value = 0;
    if (!TryStrToInt(q.text(column), value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<StoredAnswer> ReadStoredAnswer(Tdmod &dmod, const QString &studentId, const QString &slot, int part,
                                             int step)
{
    try {
        SqliteStatement q(dmod.DBTe);
        // "order by rowid" with "limit 1" picks the first row written for the step.
        q.setSql(QStringLiteral("select answer,correct from ergebnis where studentid=? and slot=? and subtest=? and "
                                "step=? order by rowid limit 1"));
        q.bindAll({studentId, slot, part, step});
        q.open();
        if (q.eof())
            return std::nullopt;
        const std::optional<int> answer = wholeNumber(q, 0);
        const std::optional<int> correct = wholeNumber(q, 1);
        if (!answer || !correct)
            return std::nullopt;
        return StoredAnswer{*answer, *correct};
    } catch (const std::exception &) {
        // Any standard exception from the query reads as no result, so the node keeps
        // reviewNoResult.
        return std::nullopt;
    }
}

QList<ReviewPartNode> ReadReviewTree(const IniFile &tests, const QString &testSection, const ContentSource &config,
                                     Tdmod &dmod, const QString &studentId, const QString &slot)
{
    QList<ReviewPartNode> tree;
    // Parts are numbered from 1, and the first empty name ends the list, so a gap hides every
    // later part.
    for (int p = 1;; ++p) {
        const QString name = ReadPartName(tests, testSection, p);
        if (name.isEmpty())
            break;
        if (leftOutOfReview(name))
            continue;
        // The scoring name is zero-based: part 1 reads score0name.
        ReviewPartNode part{{p, -1}, tests.readString(testSection, QStringLiteral("score%1name").arg(p - 1)), {}};
        const IniFile ini = config.GetIni(PartFileName(name));
        for (int s = 1;; ++s) {
            const QString section = StepSection(s);
            const QString primo = ini.readString(section, QStringLiteral("radav0"));
            // A step exists when intro0, or radav0 in its place, is not empty; the first step with
            // neither ends the part.
            const QString intro = ini.readString(section, QStringLiteral("intro0"), primo);
            if (intro.isEmpty())
                break;
            // A skipped step still advances s, so every node keeps the number of its STEP section.
            if (ini.readString(section, QStringLiteral("dontcount"), QStringLiteral("0")) != QLatin1String("0"))
                continue;
            QString description = ini.readString(section, QStringLiteral("desc"), intro);
            // Without desc the intro names the step, and an end step is then called "Testende"
            // instead.
            if (description == intro && ini.readString(section, QStringLiteral("end")) == QLatin1String("1"))
                description = QStringLiteral("Testende");
            QString ident = ini.readString(section, QStringLiteral("ident"), QStringLiteral("na"));
            if (ident.isEmpty())
                ident = QStringLiteral("na");
            // The text is, for example, "[na]: Testende" for an end step without ident or desc.
            ReviewStepNode step{
                {p, s}, QStringLiteral("[") + ident + QStringLiteral("]: ") + description, reviewNoResult, -1};
            if (const std::optional<StoredAnswer> stored = ReadStoredAnswer(dmod, studentId, slot, p, s)) {
                step.stateIndex = stored->answer;
                // A row stored with answer and correct both -1 also counts as right.
                step.image = stored->answer == stored->correct ? reviewRight : reviewWrong;
            }
            part.steps << step;
        }
        tree << part;
    }
    return tree;
}

AnswerReview::AnswerReview(TestRun &run) : m_run(run) {}

void AnswerReview::Prepare()
{
    RunContext &c = ctx();
    RunSettings settings;
    settings.tests = m_run.config().GetIni(QStringLiteral("tests.ini"));
    // A curTest that is not a number reads test 0.
    settings.test = ReadTestDefinition(settings.tests, StrToIntDef(c.curTest, 0));
    // A test without a valid slot language reviews without a language code.
    if (settings.test.hasValidLanguage())
        settings.langCode = c.slotNames[static_cast<size_t>(settings.test.language)];
    c.langCode = settings.langCode;
    if (settings.test.ver == QLatin1String("2")) {
        if (AudioPlayer *player = m_run.player())
            player->setPlayerVolume(85, 85);
    }
    m_run.useSettings(std::move(settings));
}

QList<ReviewPartNode> AnswerReview::ReadTree()
{
    const RunSettings &s = m_run.settings();
    return ReadReviewTree(s.tests, s.test.section, m_run.config(), m_run.dmod(), ctx().curStudentId, ctx().curSlot);
}

void AnswerReview::ShowStep(const TTnode &node, int chosen)
{
    // A later choice during the same replay overwrites the earlier pending one, so only the last
    // is shown.
    if (m_replays > 0) {
        // The replay reads the step shown: it is cut short, and the new step shows once it has unwound.
        m_pendingStep = std::make_pair(node, chosen);
        ctx().skipSequence = true;
        if (AudioPlayer *player = m_run.player()) {
            if (player->isPlaying())
                player->stop();
        }
        return;
    }
    show(node, chosen);
}

void AnswerReview::show(const TTnode &node, int chosen)
{
    RunContext &c = ctx();
    c.curPart = node.part;
    c.resumeStep = node.step - 1;
    const QString section = StepSection(node.step);
    const RunSettings &s = m_run.settings();
    IniFile ini = m_run.config().GetIni(PartFileName(ReadPartName(s.tests, s.test.section, c.curPart)));
    if (!ini.sectionExists(section))
        return;
    m_run.setPartIni(std::move(ini));
    c.curStep = node.step;
    PictureRow &row = m_run.pictures();
    row.ClearPictures();
    const IniFile &part = m_run.partIni();
    // Only an explicit spacing of 0 turns spacing off; a missing key reads -1.
    const bool nospacing = part.readInteger(section, QStringLiteral("spacing"), -1) == 0;
    const int right = part.readInteger(section, QStringLiteral("correct"), -1);
    QStringList names;
    for (int i = 0; i < kMaxReviewPictures; ++i) {
        // Each kept entry becomes "img\" plus the name without its extension.
        const QString name = part.readString(section, QStringLiteral("pic%1").arg(i));
        if (!name.isEmpty())
            names << QStringLiteral("img\\") + ChangeFileExt(name, QString());
    }
    row.PreparePictures(names, false);
    // The stored answer and the right picture are positions in the row the child saw, where a skipped
    // key leaves no gap: pic0 and pic2 are positions 0 and 1.
    for (int k = 0; k < names.size(); ++k)
        row.AddPicture(names[k], false, nospacing, false, true, k == chosen, k == right);
}

void AnswerReview::Replay()
{
    std::optional<std::pair<TTnode, int>> pending;
    {
        // The counter is raised before the playback and lowered by the guard on any exit,
        // including a raise.
        ++m_replays;
        const auto unwound = qScopeGuard([this, &pending] {
            // Only the outermost replay clears skipSequence and takes the pending step.
            if (--m_replays > 0)
                return;
            ctx().skipSequence = false;
            pending = std::exchange(m_pendingStep, std::nullopt);
        });
        m_run.playback().btnPlaySoundClick();
    }
    // The pending step is shown after the guard has run, so skipSequence is already off when its
    // pictures load.
    if (pending)
        show(pending->first, pending->second);
}

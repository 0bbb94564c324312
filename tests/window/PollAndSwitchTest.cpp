#include "kit/GridCells.h"
#include "pages/processor/ProcessorPage.h"
#include "support/WindowHarness.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <gtest/gtest.h>

using namespace quorvin;
using namespace quorvin::test;

namespace {

// An operating system whose process count tells which refresh is shown.
Json countingRecording()
{
    Json answers = Json::array();
    for (int i = 1; i <= 20; ++i)
        answers.push_back(Json::array({operatingSystem({{"NumberOfProcesses", i}})}));
    return recording(
        "alpha",
        {{"select * from win32_operatingsystem", answers},
         {"select * from win32_perfrawdata_perfos_processor", Json::array({processorAnswer(1000, 5000)})},
         {"select * from win32_processor", Json::array({Json::array({Json::object()})})},
         {"select * from win32_perfrawdata_perfproc_process", Json::array({Json::array()})}});
}

int generalRefreshes(WindowHarness &h)
{
    return h.source().queries("select * from win32_operatingsystem");
}

} // namespace

TEST(Poll, GeneralIsRefreshedOnEveryThirdTick)
{
    WindowHarness h(countingRecording());
    h.start();
    ASSERT_EQ(generalRefreshes(h), 1);
    EXPECT_EQ(h.controls().lblUpdate->text(), QString());
    h.tick(2);
    EXPECT_EQ(generalRefreshes(h), 1);
    EXPECT_EQ(h.state().TickCount, 2);
    h.tick();
    EXPECT_EQ(generalRefreshes(h), 2);
    EXPECT_EQ(h.state().TickCount, 0);
    EXPECT_EQ(h.controls().lblProc->text(), QStringLiteral("2 Active Processes"));
    EXPECT_TRUE(h.controls().lblUpdate->text().startsWith(QStringLiteral("Last Updated:12/7/2026 2:05:09")))
        << h.controls().lblUpdate->text().toStdString();
    h.tick(6);
    EXPECT_EQ(generalRefreshes(h), 4);
}

TEST(Poll, NothingIsRefreshedWhileRealTimeModeIsOffButASwitchStillRefreshes)
{
    WindowHarness h(countingRecording());
    h.start();
    h.clickRealTime();
    ASSERT_FALSE(h.state().RealTimeMode);
    EXPECT_TRUE(h.controls().txtComp->isEnabled());
    h.tick(10);
    EXPECT_EQ(generalRefreshes(h), 1);
    h.clickTab(3);
    h.clickTab(0);
    EXPECT_EQ(generalRefreshes(h), 2);
    EXPECT_EQ(h.state().CurrentPage, 1);
}

TEST(Poll, ATickWhileABoxIsOpenStartsNoRefresh)
{
    WindowHarness h(countingRecording());
    h.start();
    h.state().TickCount = 2;
    int refreshesSeenInsideBox = -1;
    h.dialogs.whileOpen = [&] {
        h.tick(5);
        refreshesSeenInsideBox = generalRefreshes(h);
    };
    h.controls().txtComp->clear();
    h.clickRealTime(); // off
    h.clickRealTime(); // on, with the blank-name box open
    EXPECT_EQ(refreshesSeenInsideBox, 1);
}

TEST(Poll, TheTickCountCarriesOverToTheNextPageAndNeverOverflows)
{
    WindowHarness h(countingRecording());
    h.start();
    h.tick(2);
    h.clickTab(3); // Services: the poll leaves it alone
    h.clickTab(0);
    EXPECT_EQ(h.state().TickCount, 2);
    h.clickTab(2);
    h.controls().txtupdt->setText(QStringLiteral("100000"));
    h.state().TickCount = 32766;
    h.tick(3);
    EXPECT_EQ(h.state().TickCount, 32767);
}

TEST(Poll, ANonNumericIntervalIsResetToTwo)
{
    WindowHarness h(countingRecording());
    h.start(QStringLiteral("/c:alpha /t:3"));
    for (const char *text : {"abc", "", "  "}) {
        h.controls().txtupdt->setText(QString::fromLatin1(text));
        h.tick();
        EXPECT_EQ(h.controls().txtupdt->text(), QStringLiteral("2")) << text;
    }
}

TEST(RealTimeMode, ABlankNameDefaultsToTheLocalComputer)
{
    WindowHarness h(countingRecording());
    h.environment.name = QStringLiteral(" alpha ");
    h.start(QStringLiteral("/c:alpha /t:1"));
    h.clickRealTime();
    h.controls().txtComp->setText(QStringLiteral("   "));
    h.clickRealTime();
    ASSERT_EQ(h.dialogs.shown().size(), 1u);
    EXPECT_EQ(h.dialogs.shown()[0].text, QStringLiteral("Target Computer is blank...defaulting to alpha"));
    EXPECT_EQ(h.dialogs.shown()[0].title, QString());
    EXPECT_EQ(h.controls().txtComp->text(), QStringLiteral("alpha"));
    EXPECT_EQ(h.state().TargetComputer, QStringLiteral("alpha"));
    EXPECT_TRUE(h.state().RealTimeMode);
    EXPECT_FALSE(h.controls().txtComp->isEnabled());
}

TEST(RealTimeMode, TheTypedNameIsTrimmedAndUpperCased)
{
    Json two = countingRecording();
    two["computers"]["beta"] = two["computers"]["alpha"];
    WindowHarness h(two);
    h.start();
    h.clickRealTime();
    h.controls().txtComp->setText(QStringLiteral("  beta  "));
    h.clickRealTime();
    EXPECT_EQ(h.state().TargetComputer, QStringLiteral("BETA"));
    EXPECT_TRUE(h.dialogs.shown().empty());

    // Only host names are case-blind: a user name and a collector's attributes keep their case.
    const std::pair<const char *, const char *> names[] = {
        {"Bob@beta", "Bob@BETA"},
        {"pcp://web1:44321?username=Bob&password=Se@cret", "PCP://WEB1:44321?username=Bob&password=Se@cret"},
        {"pcp://web1@Proxy1", "PCP://WEB1@PROXY1"},
    };
    for (const auto &[typed, kept] : names) {
        if (h.state().RealTimeMode) // a name the recording does not know may have switched it off
            h.clickRealTime();
        h.controls().txtComp->setText(QString::fromUtf8(typed));
        h.clickRealTime();
        EXPECT_EQ(h.state().TargetComputer, QString::fromUtf8(kept));
    }
}

// A computer named anew is sampled afresh when Real Time Mode goes on, as at start-up: neither its processor
// load nor a process's use is measured against another computer's counters.
TEST(RealTimeMode, AnotherComputerIsSampledAfresh)
{
    const auto processes = [](long long time, long long stamp) {
        return Json::array({Json::array({{{"Name", "sleep"},
                                          {"IDprocess", 4},
                                          {"WorkingSet", "0"},
                                          {"PageFileBytes", "0"},
                                          {"PercentProcessorTime", std::to_string(time)},
                                          {"Timestamp_Sys100NS", std::to_string(stamp)},
                                          {"ThreadCount", 1},
                                          {"HandleCount", 0}}})});
    };
    const auto computer = [&](long long idle, long long stamp, long long busy, long long processTime) {
        // Two processor samples a second apart, busy for that share of it.
        return Json{{"select * from win32_perfrawdata_perfos_processor",
                     Json::array({processorAnswer(idle, stamp),
                                  processorAnswer(idle + 10'000'000 - busy, stamp + 10'000'000)})},
                    {"select * from win32_perfrawdata_perfproc_process", processes(processTime, stamp)}};
    };
    Json two = recording("alpha", computer(5'000'000'000, 10'000'000'000, 5'000'000, 0));
    two["computers"]["beta"] =
        recording("beta", computer(100'000'000, 2'000'000'000, 1'000'000, 30'000'000))["computers"]["beta"];
    WindowHarness h(two);
    h.start(QStringLiteral("/c:alpha /t:3"));
    h.clickTab(1);
    EXPECT_EQ(h.controls().lblPercent->text(), QStringLiteral("50%"));

    h.clickRealTime();
    h.controls().txtComp->setText(QStringLiteral("beta"));
    h.clickRealTime();
    EXPECT_EQ(h.form().processorPage().PrevCpuCounter(), 100'000'000);
    h.tick();
    EXPECT_EQ(h.controls().lblPercent->text(), QStringLiteral("10%"));
    h.clickTab(2);
    QTableView *grid = h.controls().msfg;
    ASSERT_EQ(cellText(grid, 1, 1), QStringLiteral("4"));
    EXPECT_EQ(cellText(grid, 1, 2), QString()) << "no earlier sample of this computer's process 4";
    EXPECT_TRUE(h.dialogs.shown().empty()) << h.dialogs.messageTexts().join('|').toStdString();
}

TEST(RealTimeMode, ProcessorSettingsAreTakenWithHalvesToEven)
{
    WindowHarness h(countingRecording());
    h.start(QStringLiteral("/c:alpha /t:2"));
    const struct {
        const char *time, *points;
        int ticks, pointsPerGraph;
    } cases[] = {{"2.5", "100", 2, 100}, {"3.5", "50.5", 4, 50},      {"1", "909", 1, 909},
                 {" 7 ", "1", 7, 1},     {"0", "100", 0, 100},        {"0.5", "100", 0, 100},
                 {"-1", "100", -1, 100}, {"40000", "100", 32767, 100}};
    for (const auto &c : cases) {
        h.clickRealTime();
        EXPECT_TRUE(h.controls().txtTime->isEnabled());
        EXPECT_TRUE(h.controls().txtPoint->isEnabled());
        h.controls().txtTime->setText(QString::fromLatin1(c.time));
        h.controls().txtPoint->setText(QString::fromLatin1(c.points));
        h.clickRealTime();
        EXPECT_EQ(h.form().processorPage().CpuPollTicks(), c.ticks) << c.time;
        EXPECT_EQ(h.form().processorPage().PointsPerGraph(), c.pointsPerGraph) << c.points;
        EXPECT_FALSE(h.controls().txtTime->isEnabled());
        EXPECT_FALSE(h.controls().txtPoint->isEnabled());
    }
    EXPECT_TRUE(h.dialogs.shown().empty());
}

TEST(RealTimeMode, ProcessorSettingsThatCannotDriveTheGraphAreRefused)
{
    WindowHarness h(countingRecording());
    h.start(QStringLiteral("/c:alpha /t:2"));
    const struct {
        const char *time, *points, *field;
    } cases[] = {{"abc", "100", "Poll Interval(Secs)"},
                 {"", "100", "Poll Interval(Secs)"},
                 {"1", "0", "Points Per Graph"},
                 {"1", "910", "Points Per Graph"},
                 {"1", "", "Points Per Graph"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.time) + " / " + c.points);
        h.clickRealTime();
        h.dialogs.clear();
        h.controls().txtTime->setText(QString::fromLatin1(c.time));
        h.controls().txtPoint->setText(QString::fromLatin1(c.points));
        h.clickRealTime();
        ASSERT_EQ(h.dialogs.shown().size(), 1u);
        EXPECT_TRUE(h.dialogs.shown()[0].text.startsWith(QString::fromLatin1(c.field)));
        EXPECT_FALSE(h.state().RealTimeMode);
        EXPECT_FALSE(h.controls().chkRealTime->isChecked());
        EXPECT_TRUE(h.controls().txtTime->isEnabled());
        EXPECT_TRUE(h.controls().txtPoint->isEnabled());
        EXPECT_TRUE(h.controls().txtComp->isEnabled());
        EXPECT_EQ(h.form().processorPage().CpuPollTicks(), 1);
        EXPECT_EQ(h.form().processorPage().PointsPerGraph(), 100);
        h.controls().txtTime->setText(QStringLiteral("1"));
        h.controls().txtPoint->setText(QStringLiteral("100"));
        h.clickRealTime();
        EXPECT_TRUE(h.state().RealTimeMode) << "the box clicked again after a refusal switches it on";
    }
}

TEST(PageSwitch, ShowsOneFrameAndThePageBoundControls)
{
    WindowHarness h(countingRecording());
    h.start();
    const Controls &c = h.controls();
    for (int tab = 0; tab < 5; ++tab) {
        h.clickTab(tab);
        EXPECT_EQ(h.state().CurrentPage, tab + 1);
        EXPECT_EQ(c.frGen->isVisible(), tab == 0);
        EXPECT_EQ(c.frUtil->isVisible(), tab == 1);
        EXPECT_EQ(c.frPD->isVisible(), tab == 2);
        EXPECT_EQ(c.frServ->isVisible(), tab == 3);
        EXPECT_EQ(c.frNet->isVisible(), tab == 4);
        EXPECT_EQ(c.lblGraph->isVisible(), tab == 1);
        EXPECT_EQ(c.txtPoint->isVisible(), tab == 1);
        EXPECT_EQ(c.lblGraphtit->isVisible(), tab == 1);
        EXPECT_EQ(c.txtupdt->isVisible(), tab == 2);
        EXPECT_EQ(c.lblProcint->isVisible(), tab == 2);
    }
    h.clickTab(1);
    EXPECT_EQ(c.frUtil->geometry(), h.form().twips().rect(480, 600, 2895, 3975));
    h.clickTab(3);
    EXPECT_EQ(c.frServ->geometry(), h.form().twips().rect(0, 600, 9975, 4575));
}

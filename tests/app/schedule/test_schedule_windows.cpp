// SPDX-License-Identifier: GPL-3.0-or-later
// The daily run as a Task Scheduler task: registered through the scheduler's COM interface, read
// back as the scheduler keeps it (its XML), and removed.
#include "app/schedule/daily_schedule.h"

#include <QDir>
#include <QString>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
#include <oleauto.h>
#include <taskschd.h>
// clang-format on

using ::testing::AnyOf;
using ::testing::HasSubstr;

using namespace tarvelin;

namespace {

const wchar_t* const TaskName = L"Tarvelin daily download";

// The scheduler's root folder, straight from COM: what the test reads is what Windows keeps, not
// what the program believes it wrote.
class TRootFolder {
  public:
    TRootFolder() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_ITaskService, reinterpret_cast<void**>(&service_)))) {
            return;
        }
        VARIANT none;
        VariantInit(&none);
        BSTR root = SysAllocString(L"\\");
        if (SUCCEEDED(service_->Connect(none, none, none, none))) {
            service_->GetFolder(root, &folder_);
        }
        SysFreeString(root);
    }
    ~TRootFolder() {
        if (folder_) {
            folder_->Release();
        }
        if (service_) {
            service_->Release();
        }
        CoUninitialize();
    }
    TRootFolder(const TRootFolder&) = delete;
    TRootFolder& operator=(const TRootFolder&) = delete;

    bool Ready() const { return folder_ != nullptr; }

    // The task's XML; empty when there is no such task.
    std::string Xml() const {
        IRegisteredTask* task = nullptr;
        BSTR name = SysAllocString(TaskName);
        const HRESULT found = folder_->GetTask(name, &task);
        SysFreeString(name);
        if (FAILED(found)) {
            return {};
        }
        BSTR xml = nullptr;
        task->get_Xml(&xml);
        task->Release();
        const std::string text = QString::fromWCharArray(xml).toStdString();
        SysFreeString(xml);
        return text;
    }

    // A task of the user's own under Tarvelin's name.
    bool RegisterOwn() const {
        const wchar_t* xml =
            L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
            L"<Task version=\"1.2\" "
            L"xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
            L"<RegistrationInfo><Author>Me</Author></RegistrationInfo>"
            L"<Triggers><CalendarTrigger><StartBoundary>2026-01-01T01:00:00</StartBoundary>"
            L"<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay></CalendarTrigger>"
            L"</Triggers><Actions><Exec><Command>C:\\mine.exe</Command></Exec></Actions></Task>";
        BSTR name = SysAllocString(TaskName);
        BSTR text = SysAllocString(xml);
        VARIANT none;
        VariantInit(&none);
        IRegisteredTask* task = nullptr;
        const HRESULT result = folder_->RegisterTask(name, text, TASK_CREATE_OR_UPDATE, none, none,
                                                     TASK_LOGON_INTERACTIVE_TOKEN, none, &task);
        SysFreeString(name);
        SysFreeString(text);
        if (task) {
            task->Release();
        }
        return SUCCEEDED(result);
    }

    void Remove() const {
        BSTR name = SysAllocString(TaskName);
        folder_->DeleteTask(name, 0);
        SysFreeString(name);
    }

  private:
    ITaskService* service_ = nullptr;
    ITaskFolder* folder_ = nullptr;
};

} // namespace

// Wine's Task Scheduler registers and removes tasks, and keeps their settings, but keeps no
// trigger, action or principal of them: those are read back on Windows only.
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// On, a new time, off: the scheduler keeps a daily task at the time that starts the program with
// --download while the user is logged on and makes up a missed start; off leaves no task.
TEST(ScheduleWindows, TheTaskIsRegisteredChangedAndRemoved) {
    const TRootFolder root;
    ASSERT_TRUE(root.Ready());
    root.Remove();
    const QString program = "C:\\Program Files\\Tar velin\\tarvelin.exe";
    const TDailySchedule schedule(program);
    ASSERT_TRUE(schedule.Reachable());
    EXPECT_EQ(schedule.State().Condition, TScheduleCondition::Off);

    ASSERT_EQ(schedule.TurnOn(QTime(2, 30)).toStdString(), "");
    std::string xml = root.Xml();
    EXPECT_THAT(xml, HasSubstr("<Author>Tarvelin</Author>"));
    EXPECT_THAT(xml, HasSubstr("<StartWhenAvailable>true</StartWhenAvailable>"));
    EXPECT_THAT(xml, HasSubstr("<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>"));
    if (!UnderWine()) {
        // The quotes keep the blanks inside the one command; XML may write them as entities.
        EXPECT_THAT(
            xml,
            AnyOf(
                HasSubstr("<Command>\"C:\\Program Files\\Tar velin\\tarvelin.exe\"</Command>"),
                HasSubstr(
                    "<Command>&quot;C:\\Program Files\\Tar velin\\tarvelin.exe&quot;</Command>")));
        EXPECT_THAT(xml, HasSubstr("<Arguments>--download</Arguments>"));
        EXPECT_THAT(xml, HasSubstr("T02:30:00</StartBoundary>"));
        EXPECT_THAT(xml, HasSubstr("<DaysInterval>1</DaysInterval>"));
        EXPECT_THAT(xml, HasSubstr("<LogonType>InteractiveToken</LogonType>"));
        // The program is not there: the task would start nothing.
        EXPECT_EQ(schedule.State().Condition, TScheduleCondition::ProgramMissing);
        EXPECT_EQ(schedule.State().Program, program);
        EXPECT_EQ(schedule.State().At, QTime(2, 30));
        // The uninstaller of another copy leaves it; this program's takes it.
        EXPECT_EQ(TDailySchedule("C:\\other\\tarvelin.exe").TurnOffIfItStartsThisProgram(), "");
        EXPECT_NE(root.Xml(), "");
        EXPECT_EQ(TDailySchedule("c:/program files/tar velin/TARVELIN.EXE")
                      .TurnOffIfItStartsThisProgram(),
                  "");
        EXPECT_EQ(root.Xml(), "");
        ASSERT_EQ(schedule.TurnOn(QTime(2, 30)).toStdString(), "");
    } else {
        // Without the trigger and action that Wine does not keep, the task is only half there.
        EXPECT_EQ(schedule.State().Condition, TScheduleCondition::HalfMade);
        EXPECT_TRUE(schedule.State().Removable);
    }

    ASSERT_EQ(schedule.TurnOn(QTime(23, 5)).toStdString(), "");
    if (!UnderWine()) {
        EXPECT_THAT(root.Xml(), HasSubstr("T23:05:00</StartBoundary>"));
        EXPECT_EQ(schedule.State().At, QTime(23, 5));
    }

    ASSERT_EQ(schedule.TurnOff().toStdString(), "");
    EXPECT_EQ(root.Xml(), "");
    EXPECT_EQ(schedule.State().Condition, TScheduleCondition::Off);
}

TEST(ScheduleWindows, AUsersOwnTaskUnderTheNameStays) {
    const TRootFolder root;
    ASSERT_TRUE(root.Ready());
    root.Remove();
    ASSERT_TRUE(root.RegisterOwn());
    const TDailySchedule schedule("C:\\tarvelin\\tarvelin.exe");
    EXPECT_EQ(schedule.TurnOn(QTime(2, 30)).toStdString(),
              "Tarvelin daily download was not written by Tarvelin: it stays as it is.");
    EXPECT_EQ(schedule.State().Condition, TScheduleCondition::Foreign);
    EXPECT_EQ(schedule.State().Foreign.toStdString(), "Tarvelin daily download");
    EXPECT_FALSE(schedule.State().Removable);
    EXPECT_EQ(schedule.TurnOff().toStdString(), "");
    EXPECT_EQ(schedule.TurnOffIfItStartsThisProgram().toStdString(), "");
    EXPECT_THAT(root.Xml(), HasSubstr("<Author>Me</Author>"));
    root.Remove();
}

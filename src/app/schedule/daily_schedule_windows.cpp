// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/i18n/window_texts.h"
#include "app/schedule/daily_schedule.h"
#include "app/schedule/daily_task.h"

// The Task Scheduler's and OLE's headers need windows.h before them.
// clang-format off
#include <windows.h>
#include <oleauto.h>
#include <taskschd.h>

// clang-format on

namespace tarvelin {

namespace {

// The task's name in the Task Scheduler's root folder, and the author that tells our task from a
// user's own under the same name.
const QString TaskName = DailyTaskName();
const QString TaskAuthor = DailyTaskAuthor();

// Owns one BSTR for the length of a call. A temporary such as TBstr("\\") lives until the full
// expression ends, so the string stays valid while the COM method reads it and is freed right
// after.
class TBstr {
  public:
    explicit TBstr(const QString& text)
        : text_(SysAllocString(reinterpret_cast<const wchar_t*>(text.utf16()))) {}
    ~TBstr() { SysFreeString(text_); }
    // A copy would hold the same pointer, and both destructors would free it.
    TBstr(const TBstr&) = delete;
    TBstr& operator=(const TBstr&) = delete;
    operator BSTR() const { return text_; }

  private:
    BSTR text_;
};

// A string the Task Scheduler handed out, freed with it.
QString Take(BSTR text) {
    // The text is copied before the BSTR is freed. A null BSTR is a valid way to hand back an
    // empty string, so it becomes an empty QString.
    const QString taken = text ? QString::fromWCharArray(text) : QString();
    SysFreeString(text);
    return taken;
}

// Holds one COM reference and releases it at the end of the scope, so the early returns below need
// no clean-up of their own.
template <class T> class TCom {
  public:
    TCom() = default;
    ~TCom() {
        if (p_) {
            p_->Release();
        }
    }
    TCom(const TCom&) = delete;
    TCom& operator=(const TCom&) = delete;
    // For out parameters: the called method stores a pointer whose reference is already counted,
    // so nothing is added here. What p_ held before is not released, so pass this only while the
    // holder is empty.
    T** Out() { return &p_; }
    void** OutVoid() { return reinterpret_cast<void**>(&p_); }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};

// COM for this thread for as long as the call takes; the window's thread has it already.
class TComUse {
  public:
    TComUse() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~TComUse() {
        // S_FALSE, for a thread that has COM already, is a success too and must be balanced by its
        // own CoUninitialize. A failed call added nothing to undo.
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    TComUse(const TComUse&) = delete;
    TComUse& operator=(const TComUse&) = delete;

  private:
    HRESULT result_;
};

QString Failure(HRESULT result) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // The system's messages end in a line break, which trimmed() takes off.
    QString reason =
        length > 0 ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed() : QString();
    LocalFree(text);
    // A code the system has no text for is shown as eight hex digits: E_FAIL would read
    // 0x80004005.
    if (reason.isEmpty()) {
        reason = QStringLiteral("0x%1").arg(static_cast<unsigned long>(result), 8, 16, QChar('0'));
    }
    return Tr(TText::ScheduleNotChanged).arg(reason);
}

// The Task Scheduler of this user's computer, and its root folder.
struct TScheduler {
    // Declared first so that it is destroyed last: Root and Service must be released before COM is
    // closed for the thread.
    TComUse Com;
    TCom<ITaskService> Service;
    TCom<ITaskFolder> Root;
    // Keeps the outcome of the last step tried. Root may be used only when this is a success.
    HRESULT Result = E_FAIL;

    TScheduler() {
        Result = CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ITaskService, Service.OutVoid());
        if (FAILED(Result)) {
            return;
        }
        // Empty variants for server, user, domain and password mean this computer and the current
        // user.
        VARIANT none;
        VariantInit(&none);
        Result = Service->Connect(none, none, none, none);
        if (SUCCEEDED(Result)) {
            Result = Service->GetFolder(TBstr("\\"), Root.Out());
        }
    }
};

// Our task when it is there; a task of the user's under our name is reported through foreign.
bool FindOurTask(TScheduler& scheduler, TCom<IRegisteredTask>& task, bool* foreign = nullptr) {
    // Result is tested first, as Root is null after a failure. On this return foreign stays as the
    // caller set it, so callers start it at false.
    if (FAILED(scheduler.Result) || FAILED(scheduler.Root->GetTask(TBstr(TaskName), task.Out()))) {
        return false;
    }
    TCom<ITaskDefinition> definition;
    TCom<IRegistrationInfo> info;
    BSTR author = nullptr;
    // Each step uses the pointer the one before it filled, so the order matters. A task whose
    // author cannot be read counts as foreign, which keeps TurnOn from overwriting it.
    const bool ours = SUCCEEDED(task->get_Definition(definition.Out())) &&
                      SUCCEEDED(definition->get_RegistrationInfo(info.Out())) &&
                      SUCCEEDED(info->get_Author(&author)) && Take(author) == TaskAuthor;
    if (foreign) {
        *foreign = !ours;
    }
    return ours;
}

// The first trigger's start, as the scheduler keeps it; nothing when it has no trigger.
std::optional<QString> StartBoundary(IRegisteredTask& task) {
    TCom<ITaskDefinition> definition;
    TCom<ITriggerCollection> triggers;
    TCom<ITrigger> trigger;
    BSTR start = nullptr;
    // The scheduler's collections count from 1, so item 1 is the first trigger.
    if (FAILED(task.get_Definition(definition.Out())) ||
        FAILED(definition->get_Triggers(triggers.Out())) ||
        FAILED(triggers->get_Item(1, trigger.Out())) ||
        FAILED(trigger->get_StartBoundary(&start))) {
        return std::nullopt;
    }
    return Take(start);
}

std::optional<QDateTime> NextRun(IRegisteredTask& task) {
    DATE next = 0;
    SYSTEMTIME time{};
    // A DATE counts days, with the time of day as the fraction: .5 is noon. Zero stands for no
    // next run.
    if (FAILED(task.get_NextRunTime(&next)) || next == 0 || !VariantTimeToSystemTime(next, &time)) {
        return std::nullopt;
    }
    return QDateTime(QDate(time.wYear, time.wMonth, time.wDay),
                     QTime(time.wHour, time.wMinute, time.wSecond));
}

// The path of the task's first action, as the scheduler keeps it; nothing when it has none.
std::optional<QString> ActionPath(IRegisteredTask& task) {
    TCom<ITaskDefinition> definition;
    TCom<IActionCollection> actions;
    TCom<IAction> action;
    TCom<IExecAction> exec;
    BSTR path = nullptr;
    // Only an action that runs a program has IExecAction. Any other kind fails at QueryInterface
    // and gives nothing, which DailyTaskState takes as half made.
    if (FAILED(task.get_Definition(definition.Out())) ||
        FAILED(definition->get_Actions(actions.Out())) ||
        FAILED(actions->get_Item(1, action.Out())) ||
        FAILED(action->QueryInterface(IID_IExecAction, exec.OutVoid())) ||
        FAILED(exec->get_Path(&path))) {
        return std::nullopt;
    }
    return Take(path);
}

// VARIANT_TRUE is -1, so a C++ true, converted to 1, would not equal it.
VARIANT_BOOL Variant(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// The task as DailyTask defines it. That it runs only while the user is logged on is its
// registration's logon type.
HRESULT Define(ITaskDefinition& task, const TDailyTask& daily) {
    HRESULT result = S_OK;
    // Keeps the first failure and lets later ones pass. The argument is evaluated before step
    // runs, so step itself skips no call; the ifs around the blocks are what keep null pointers
    // from being used.
    const auto step = [&result](HRESULT next) {
        if (SUCCEEDED(result)) {
            result = next;
        }
        return SUCCEEDED(result);
    };
    TCom<IRegistrationInfo> info;
    if (step(task.get_RegistrationInfo(info.Out()))) {
        step(info->put_Author(TBstr(daily.Author)));
        step(info->put_Description(TBstr(Tr(TText::ScheduleCaption))));
    }
    TCom<ITaskSettings> settings;
    if (step(task.get_Settings(settings.Out()))) {
        step(settings->put_StartWhenAvailable(Variant(daily.StartWhenAvailable)));
        step(settings->put_RunOnlyIfNetworkAvailable(Variant(daily.RunOnlyIfNetworkAvailable)));
        // A night's cards come on a laptop's battery too.
        step(settings->put_DisallowStartIfOnBatteries(Variant(daily.DisallowStartIfOnBatteries)));
        step(settings->put_StopIfGoingOnBatteries(Variant(daily.StopIfGoingOnBatteries)));
    }
    TCom<ITriggerCollection> triggers;
    TCom<ITrigger> trigger;
    TCom<IDailyTrigger> everyDay;
    // Create hands back a general ITrigger; the interval in days belongs to IDailyTrigger.
    if (step(task.get_Triggers(triggers.Out())) &&
        step(triggers->Create(TASK_TRIGGER_DAILY, trigger.Out())) &&
        step(trigger->QueryInterface(IID_IDailyTrigger, everyDay.OutVoid()))) {
        step(everyDay->put_DaysInterval(static_cast<short>(daily.DaysInterval)));
        // The boundary sets both the first day and the time of each run: 2026-12-17T02:30:00
        // starts at 02:30 from that day on.
        step(everyDay->put_StartBoundary(TBstr(daily.StartBoundary)));
    }
    TCom<IActionCollection> actions;
    TCom<IAction> action;
    TCom<IExecAction> exec;
    if (step(task.get_Actions(actions.Out())) &&
        step(actions->Create(TASK_ACTION_EXEC, action.Out())) &&
        step(action->QueryInterface(IID_IExecAction, exec.OutVoid()))) {
        step(exec->put_Path(TBstr(daily.Program)));
        step(exec->put_Arguments(TBstr(daily.Arguments)));
        step(exec->put_WorkingDirectory(TBstr(daily.WorkingDirectory)));
    }
    return result;
}

} // namespace

bool TDailySchedule::Reachable() const {
    const TScheduler scheduler;
    return SUCCEEDED(scheduler.Result);
}

TScheduleState TDailySchedule::State() const {
    TScheduler scheduler;
    TCom<IRegisteredTask> task;
    bool foreign = false;
    if (!FindOurTask(scheduler, task, &foreign)) {
        TScheduleState state;
        if (foreign) {
            state.Condition = TScheduleCondition::Foreign;
            state.Foreign = TaskName;
        }
        return state;
    }
    TDailyTaskReadBack readBack;
    readBack.StartBoundary = StartBoundary(*task.Get());
    readBack.Program = ActionPath(*task.Get());
    VARIANT_BOOL enabled = VARIANT_FALSE;
    // A flag that cannot be read counts as disabled, so the state becomes half made rather than
    // on.
    readBack.Enabled = SUCCEEDED(task->get_Enabled(&enabled)) && enabled != VARIANT_FALSE;
    TScheduleState state = DailyTaskState(readBack);
    // Only a task that would start is asked for its next run.
    if (state.On()) {
        state.NextRun = NextRun(*task.Get());
    }
    return state;
}

QString TDailySchedule::TurnOn(QTime at) const {
    TScheduler scheduler;
    // Checked before the search, because FindOurTask also answers false when there is no
    // connection.
    if (FAILED(scheduler.Result)) {
        return Failure(scheduler.Result);
    }
    TCom<IRegisteredTask> existing;
    bool foreign = false;
    FindOurTask(scheduler, existing, &foreign);
    // Must come before the registration, which would replace a user's task of the same name.
    if (foreign) {
        return Tr(TText::ScheduleNotOurs).arg(TaskName);
    }
    const TDailyTask daily = DailyTask(program_, at, QDate::currentDate());
    TCom<ITaskDefinition> task;
    HRESULT result = scheduler.Service->NewTask(0, task.Out());
    if (SUCCEEDED(result)) {
        result = Define(*task.Get(), daily);
    }
    if (FAILED(result)) {
        return Failure(result);
    }
    VARIANT none;
    VariantInit(&none);
    TCom<IRegisteredTask> registered;
    // Create-or-update serves the first turning on, a new time and a repair alike. The interactive
    // token needs no password, so the credentials stay empty.
    result = scheduler.Root->RegisterTaskDefinition(
        TBstr(TaskName), task.Get(), TASK_CREATE_OR_UPDATE, none, none,
        daily.OnlyWhileLoggedOn ? TASK_LOGON_INTERACTIVE_TOKEN : TASK_LOGON_S4U, none,
        registered.Out());
    return FAILED(result) ? Failure(result) : QString();
}

QString TDailySchedule::TurnOff() const {
    TScheduler scheduler;
    TCom<IRegisteredTask> task;
    // With no task of ours there is nothing to delete, and a user's own task is left alone. An
    // empty string tells the caller there is no problem to show.
    if (!FindOurTask(scheduler, task)) {
        return {};
    }
    const HRESULT result = scheduler.Root->DeleteTask(TBstr(TaskName), 0);
    return FAILED(result) ? Failure(result) : QString();
}

QString TDailySchedule::TurnOffIfItStartsThisProgram() const {
    TScheduler scheduler;
    TCom<IRegisteredTask> task;
    if (!FindOurTask(scheduler, task)) {
        return {};
    }
    const std::optional<QString> path = ActionPath(*task.Get());
    // A task that starts another copy of the program stays. TurnOff opens its own connection and
    // finds the task afresh.
    return path && TaskStartsProgram(*path, program_) ? TurnOff() : QString();
}

// The Task Scheduler is part of Windows; the steps by hand are in the manual.
QString TDailySchedule::ManualSetUp(QTime) const {
    return {};
}

} // namespace tarvelin

// Native work that Ctrl-C stops. The work runs on a helper thread while the calling thread,
// without the interpreter lock, lets Python check for signals every few dozen milliseconds;
// on Ctrl-C the work is asked to stop (it polls its call's own request between blocks of rows,
// so other calls running meanwhile go on), is waited for, and the KeyboardInterrupt is raised. Off
// the main thread, where Python handles no signals, the work runs on the calling thread.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <future>
#include <thread>
#include <type_traits>

#include "core/cancellation.h"

namespace pelto::native {

inline constexpr std::chrono::milliseconds kSignalCheckPeriod{40};

bool on_main_thread();

// Call with the interpreter lock held; `work` must not touch Python objects.
template <class Work>
std::invoke_result_t<Work&> run_interruptible(Work&& work) {
  using Result = std::invoke_result_t<Work&>;
  if (!on_main_thread()) {
    const pybind11::gil_scoped_release unlocked;
    return work();
  }
  StopRequest stop;
  std::packaged_task<Result()> task([&work, &stop]() -> Result {
    const StopScope scope(&stop);
    return work();
  });
  std::future<Result> done = task.get_future();
  bool interrupted = false;
  {
    const pybind11::gil_scoped_release unlocked;
    const std::jthread worker(std::move(task));
    while (done.wait_for(kSignalCheckPeriod) != std::future_status::ready) {
      const pybind11::gil_scoped_acquire locked;
      if (PyErr_CheckSignals() != 0) {  // the handler's exception is now set
        interrupted = true;
        stop.request();
        break;
      }
    }
  }  // the worker is joined here: a cancelled work stops at its next check
  if (interrupted) throw pybind11::error_already_set();
  return done.get();
}

// Translates InputError to pelto._native.InputError(line, message) and Cancelled to
// KeyboardInterrupt.
void register_input_errors(pybind11::module_& module);

}  // namespace pelto::native

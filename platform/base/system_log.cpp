/*
 * Hands a message to the interceptor, if one is set, or else to syslog, which is opened on the
 * first message that gets that far. One mutex guards the interceptor that all threads share.
 */
#include "platform/base/system_log.h"

#include "platform/base/bundle_info.h"

#include <mutex>
#include <utility>

#include <syslog.h>

namespace {

std::mutex& InterceptorMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

SystemLogInterceptor& Interceptor() {
    static SystemLogInterceptor* interceptor = new SystemLogInterceptor;
    return *interceptor;
}

void OpenSystemLogOnce() {
    static std::once_flag opened;
    // The identifier is a static string, as openlog keeps the pointer.
    std::call_once(opened, [] { openlog(bundle::kIdentifier, LOG_PID, LOG_USER); });
}

}  // namespace

void WriteToSystemLog(const QString& message) {
    SystemLogInterceptor interceptor;
    {
        // The interceptor is copied under the lock and called outside it, so it may itself log or
        // set another one without a deadlock; a call already under way can outlast its
        // replacement.
        std::lock_guard lock(InterceptorMutex());
        interceptor = Interceptor();
    }
    if (interceptor) {
        interceptor(message);
        return;
    }
    OpenSystemLogOnce();
    // The text is data, never a format.
    syslog(LOG_NOTICE, "%s", message.toUtf8().constData());
}

SystemLogInterceptor SetSystemLogInterceptor(SystemLogInterceptor interceptor) {
    std::lock_guard lock(InterceptorMutex());
    return std::exchange(Interceptor(), std::move(interceptor));
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into the window's test programs under ThreadSanitizer only.
//
// A call that QMetaObject::invokeMethod queues for another thread is built on the calling thread
// and run on the receiving one; Qt hands it over under its own lock, which sits on futexes that a
// Qt built without ThreadSanitizer never reports. The checker would then see the receiving thread
// read a call object that another thread wrote with nothing in between, and report a race in our
// own lambda that is none. Here the hand-over is told to the checker, and nothing else: each
// queued call is wrapped in an object released where the call is queued and acquired where it
// runs (and released again after it ran, for the thread that drops the last reference), so a race
// in what the call does is still reported.
//
// Calls from our code to Qt's exported function come here first, being defined in the program;
// the function forwards to Qt's own. A Qt whose function has another signature never calls this
// one, and the false reports would show again rather than pass unseen.
#include <QObject>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

namespace {

class THandOver : public QtPrivate::QSlotObjectBase {
  public:
    explicit THandOver(QtPrivate::QSlotObjectBase* call) : QSlotObjectBase(&Impl), call_(call) {
        __tsan_release(this);
    }

  private:
    static void Impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret) {
        auto* handOver = static_cast<THandOver*>(self);
        __tsan_acquire(handOver);
        switch (which) {
        case Destroy:
            handOver->call_->destroyIfLastRef();
            delete handOver;
            break;
        case Call:
            handOver->call_->call(receiver, args);
            break;
        case Compare:
            *ret = handOver->call_->compare(args);
            break;
        default:
            break;
        }
        // The last reference may be dropped on the thread that queued the call, after the call
        // ran on the other one: Qt counts them atomically, out of the checker's sight.
        if (which != Destroy) {
            __tsan_release(handOver);
        }
    }

    QtPrivate::QSlotObjectBase* call_;
};

using TInvoke = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);

TInvoke QtInvoke() {
    void* const symbol =
        dlsym(RTLD_NEXT,
              "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14"
              "ConnectionTypeEPv");
    if (symbol == nullptr) {
        std::fprintf(stderr, "Qt's QMetaObject::invokeMethodImpl not found: %s\n", dlerror());
        std::abort();
    }
    return reinterpret_cast<TInvoke>(symbol);
}

} // namespace

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot,
                                   Qt::ConnectionType type, void* ret) {
    static const TInvoke invoke = QtInvoke();
    return invoke(object, new THandOver(slot), type, ret);
}

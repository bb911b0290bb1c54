// The events every generator of this module raises, registered the same way on each: generation
// started or stopped, and new data; map generators add mirror and output-mode changes. A node
// derives from one of these in place of OpenNI's module class and raises the lists itself.
#pragma once

#include <XnModuleCppInterface.h>

#include "Listeners.h"

namespace common {

template <class Generator>
class GeneratorEvents : public Generator {
public:
    XnStatus RegisterToGenerationRunningChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return generatingChanged_.add(h, c, cb);
    }
    void UnregisterFromGenerationRunningChange(XnCallbackHandle cb) override { generatingChanged_.remove(cb); }
    XnStatus RegisterToNewDataAvailable(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return newData_.add(h, c, cb);
    }
    void UnregisterFromNewDataAvailable(XnCallbackHandle cb) override { newData_.remove(cb); }

protected:
    StateListeners newData_, generatingChanged_;
};

// A Depth or Image generator: mirrors, and has output modes.
template <class Generator>
class MapGeneratorEvents : public GeneratorEvents<Generator>, public xn::ModuleMirrorInterface {
public:
    xn::ModuleMirrorInterface* GetMirrorInterface() override { return this; }
    XnStatus RegisterToMirrorChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return mirrorChanged_.add(h, c, cb);
    }
    void UnregisterFromMirrorChange(XnCallbackHandle cb) override { mirrorChanged_.remove(cb); }
    XnStatus RegisterToMapOutputModeChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return modeChanged_.add(h, c, cb);
    }
    void UnregisterFromMapOutputModeChange(XnCallbackHandle cb) override { modeChanged_.remove(cb); }

protected:
    StateListeners mirrorChanged_, modeChanged_;
    StateListeners neverRaised_;  // for settings that cannot change (field of view, pixel format, ...)
};

}  // namespace common

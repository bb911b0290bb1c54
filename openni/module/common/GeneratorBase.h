// What every generator of this module does alike, as the base it derives from in place of
// OpenNI's module class: starting and stopping generation with its event (the node's hooks do
// the work), and the registrations of its events. The node raises newData_ itself. Map
// generators add their current frame, mirror and output-mode events, and the event of the
// setting only their type has (the field of view, the pixel format).
#pragma once

#include <XnModuleCppInterface.h>

#include <vector>

#include "Listeners.h"

namespace common {

template <class Module>
class GeneratorBase : public Module {
public:
    XnStatus StartGenerating() override {
        if (generating_) return XN_STATUS_OK;
        const XnStatus status = startGenerating();
        if (status != XN_STATUS_OK) return status;
        generating_ = true;
        generatingChanged_.raise();
        return XN_STATUS_OK;
    }
    XnBool IsGenerating() override { return generating_; }
    void StopGenerating() override {
        if (!generating_) return;
        stopGenerating();
        generating_ = false;
        generatingChanged_.raise();
    }
    XnStatus RegisterToGenerationRunningChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return generatingChanged_.add(h, c, cb);
    }
    void UnregisterFromGenerationRunningChange(XnCallbackHandle cb) override { generatingChanged_.remove(cb); }
    XnStatus RegisterToNewDataAvailable(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return newData_.add(h, c, cb);
    }
    void UnregisterFromNewDataAvailable(XnCallbackHandle cb) override { newData_.remove(cb); }

protected:
    // What starting and stopping take beyond the flag and the event; a refused start keeps the
    // node stopped.
    virtual XnStatus startGenerating() { return XN_STATUS_OK; }
    virtual void stopGenerating() {}
    bool generating() const { return generating_; }

    StateListeners newData_;

private:
    bool generating_ = false;
    StateListeners generatingChanged_;
};

// The event of the one setting a map generator's type has beside the others.
template <class Module>
class MapTypeEvents;

template <>
class MapTypeEvents<xn::ModuleDepthGenerator> : public GeneratorBase<xn::ModuleDepthGenerator> {
public:
    XnStatus RegisterToFieldOfViewChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return fieldOfViewChanged_.add(h, c, cb);
    }
    void UnregisterFromFieldOfViewChange(XnCallbackHandle cb) override { fieldOfViewChanged_.remove(cb); }

protected:
    StateListeners fieldOfViewChanged_;  // a camera's lens does not change
};

template <>
class MapTypeEvents<xn::ModuleImageGenerator> : public GeneratorBase<xn::ModuleImageGenerator> {
public:
    XnStatus RegisterToPixelFormatChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return pixelFormatChanged_.add(h, c, cb);
    }
    void UnregisterFromPixelFormatChange(XnCallbackHandle cb) override { pixelFormatChanged_.remove(cb); }

protected:
    StateListeners pixelFormatChanged_;
};

// A Depth or Image generator of `Pixel`s.
template <class Module, typename Pixel>
class MapGeneratorBase : public MapTypeEvents<Module>, public xn::ModuleMirrorInterface {
public:
    XnUInt32 GetDataSize() override { return static_cast<XnUInt32>(map_.size() * sizeof(Pixel)); }
    XnUInt64 GetTimestamp() override { return timestamp_; }
    XnUInt32 GetFrameID() override { return frameId_; }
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
    explicit MapGeneratorBase(size_t elements) : map_(elements, 0) {}

    StateListeners mirrorChanged_, modeChanged_;
    std::vector<Pixel> map_;  // the current frame, stable until the next UpdateData
    XnUInt32 frameId_ = 0;    // of the current frame; 0 before the first
    XnUInt64 timestamp_ = 0;
};

}  // namespace common

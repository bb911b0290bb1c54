// What the virtual camera's Depth and Image nodes share apart from their pixels: the node's name,
// its partner on the same clock, the viewpoint and frame sync. Every live node of this library is
// listed so that a node can tell its partner from a node of another module.
#pragma once

#include <XnModuleCppInterface.h>

#include <string>

#include "FrameClock.h"
#include "Listeners.h"

namespace vcam {

class VirtualNodeBase : public xn::ModuleAlternativeViewPointInterface, public xn::ModuleFrameSyncInterface {
public:
    VirtualNodeBase(Stream stream, const char* kind);
    virtual ~VirtualNodeBase();
    VirtualNodeBase(const VirtualNodeBase&) = delete;
    VirtualNodeBase& operator=(const VirtualNodeBase&) = delete;

    // Called once by the exporter, right after creation.
    void setName(const char* instanceName);
    Stream stream() const { return stream_; }
    virtual int fps() const = 0;

    // The same viewpoint: every Depth and Image node of this library shows the one virtual room
    // from the one camera position.
    XnBool IsViewPointSupported(xn::ProductionNode& other) override;
    XnStatus SetViewPoint(xn::ProductionNode& other) override;
    XnBool IsViewPointAs(xn::ProductionNode& other) override;
    XnStatus ResetViewPoint() override { return XN_STATUS_OK; }
    XnStatus RegisterToViewPointChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return viewPointChanged_.add(h, c, cb);
    }
    void UnregisterFromViewPointChange(XnCallbackHandle cb) override { viewPointChanged_.remove(cb); }

    // Frames of the two streams of one clock come from the same ticks, so they are in sync
    // whenever both run at the same rate. OpenNI keeps its own pairing on top; these report it.
    XnBool CanFrameSyncWith(xn::ProductionNode& other) override;
    XnStatus FrameSyncWith(xn::ProductionNode& other) override;
    XnStatus StopFrameSyncWith(xn::ProductionNode& other) override;
    XnBool IsFrameSyncedWith(xn::ProductionNode& other) override;
    XnStatus RegisterToFrameSyncChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return frameSyncChanged_.add(h, c, cb);
    }
    void UnregisterFromFrameSyncChange(XnCallbackHandle cb) override { frameSyncChanged_.remove(cb); }

protected:
    // Prints one line saying what was refused and why; returns `status`.
    XnStatus refuse(XnStatus status, const std::string& what) const;
    XnStatus refuseProperty(const char* name) const;
    bool frameSynced() const { return !syncedWith_.empty(); }
    const char* kind_;  // "depth" or "image", for messages

private:
    bool isPartner(xn::ProductionNode& other, std::string* why = nullptr);
    void setSyncedWith(const std::string& name);

    const Stream stream_;
    std::string name_;
    std::string syncedWith_;  // the partner's name while frame synced
    common::StateListeners viewPointChanged_, frameSyncChanged_;
};

}  // namespace vcam

// What the virtual camera's Depth and Image nodes share apart from their pixels: the node's name
// and context, its partner in that context, the viewpoint and frame sync. Every live node of this
// library is listed by context and name (names repeat from one context to the next), so that a
// node can tell its partner from a node of another module or of another context.
#pragma once

#include <XnModuleCppInterface.h>

#include <memory>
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

    // Called once by the exporter, right after creation, with the node's context and name.
    void enlist(XnContext* context, const char* instanceName);
    Stream stream() const { return stream_; }
    virtual int fps() const = 0;

    // The same viewpoint: the Depth and Image nodes of one context show the virtual room from the
    // same camera position.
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
    // What the nodes of this node's context share on the clock; set by enlist().
    const std::shared_ptr<FrameClock::Pair>& pair() const { return pair_; }
    const char* kind_;  // "depth" or "image", for messages

private:
    bool isPartner(xn::ProductionNode& other, std::string* why = nullptr);
    void setSyncedWith(const std::string& name);

    const Stream stream_;
    XnContext* context_ = nullptr;  // identifies the context only; never used to call OpenNI
    std::string name_;
    std::shared_ptr<FrameClock::Pair> pair_ = std::make_shared<FrameClock::Pair>();
    std::string syncedWith_;  // the partner's name while frame synced
    common::StateListeners viewPointChanged_, frameSyncChanged_;
};

}  // namespace vcam

#pragma once
// The depth-camera wrapper. A worker thread opens OpenNI from data/SamplesConfig.xml, waits
// for frames and records where the newest one lies; update() on the main thread takes that
// frame over under the lock and rebuilds the grey picture, the user map and the players.
// Every map is 640 x 480, row-major, top row first.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <XnCppWrapper.h>
#include <XnFPSCalculator.h>

#include "CameraChoice.h"
#include "DepthConversion.h"
#include "ofImage.h"
#include "ofxCvGrayscaleImage.h"
#include "ofxDepthCamera_Player.h"
#include "ofxThread.h"

class ofxDepthCamera : public ofxThread {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kPixels = kWidth * kHeight;

    // The newest-constructed wrapper receives the camera's user events.
    ofxDepthCamera();
    ~ofxDepthCamera() override;

    // Both before setup(): which depth source to open, and the OpenNI configuration file
    // (data/SamplesConfig.xml unless set).
    void setCameraChoice(const CameraChoice& choice) { cameraChoice = choice; }
    void setConfigPath(const std::string& path) { configPath = path; }

    // Switches user tracking on and starts the worker; always true.
    bool setup();
    // Main thread, once per frame: once a frame has arrived, copies and converts it.
    void update();

    unsigned char* getColorPixels() { return colorPixels; }
    unsigned char* getGrayPixels() { return grayPixels; }
    unsigned short* getDepthPixels() { return depthPixels; }

    // Both run inside update() with the lock held.
    void convertDepthToGray();
    void updateUserPixels();

    // User events, with the lock taken here (it is re-entrant).
    void newUser(uint32_t id);
    void lostUser(uint32_t id);

    xn::Context* context = nullptr;          // the connection; its handle is null until opened
    XnEnumerationErrors* errors = nullptr;   // why configured nodes could not be made
    XnStatus status = XN_STATUS_OK;          // last OpenNI result of the open or the worker
    XnFPSData fps = nullptr;
    xn::DepthGenerator depthGenerator;
    xn::ImageGenerator imageGenerator;
    xn::UserGenerator userGenerator;
    xn::ImageMetaData imageMetaData;         // these three point into OpenNI's buffers,
    xn::DepthMetaData depthMetaData;         // which change only while the worker holds
    xn::SceneMetaData sceneMetaData;         // the lock
    unsigned short* depthPixels = nullptr;   // millimetres, 0 = no reading
    unsigned char* colorPixels = nullptr;    // R G B
    unsigned char* grayPixels = nullptr;
    ofxCvGrayscaleImage grayImage;
    ofImage colorImage;
    unsigned char* userPixels = nullptr;     // 0 = nobody (or no reading), else the user's id
    const XnDepthPixel* newDepthData = nullptr;  // newest frame in OpenNI's buffers; not owned
    const XnUInt8* newColorData = nullptr;
    float depthHistogram[depthconv::kHistogramBins] = {};
    std::atomic<bool> frameReady{false};     // set by the worker at its first frame; never cleared
    bool useHistogram = false;
    bool trackUsers = false;
    std::vector<ofxDepthCamera_Player*> players;  // owned, in order of arrival

protected:
    void threadedFunction() override;
    // Defined by the application: the kind of player made for each new user.
    virtual ofxDepthCamera_Player* createPlayer();

private:
    CameraChoice cameraChoice;
    std::string configPath = "data/SamplesConfig.xml";

    bool openConnection();
    bool openStoppedWithNodesMissing() const;
    bool frameHasExpectedFormat();
    void closeConnection();
};

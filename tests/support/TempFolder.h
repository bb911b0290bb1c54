#pragma once
// A fresh folder under the system's temporary folder for one test, removed with everything in
// it when the object goes. It can also be the working folder while it lives.

#include <string>

class TempFolder {
public:
    // `prefix` names the folder, so a left-over one tells which test made it.
    explicit TempFolder(const std::string& prefix = "snowscene-test");
    ~TempFolder();   // back to the previous working folder if entered, then removed
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return root; }
    // `relative` inside the folder; the folder itself when empty.
    std::string path(const std::string& relative) const;

    // Makes it the working folder until the object goes.
    void enter();

    void makeFolder(const std::string& relative) const;
    // Writes `bytes` to `relative`, making the folders on the way.
    void write(const std::string& relative, const std::string& bytes) const;

private:
    std::string root;
    std::string previous;   // working folder before enter(), empty if never entered
};

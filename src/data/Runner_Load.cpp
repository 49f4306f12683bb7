/*
 * Drives the loading window. Show moves the loading picture and bar images out of the settings and
 * lays out the window, Progress sets the filled bar width and records each step, and Close drops
 * the images.
 */
#include "data/Runner_Load.h"

#include <cmath>
#include <cstdio>

#include "code/Variable_Class.h"
#include "data/Runner_Form.h"


void CLoadWindow::Show(RGameSettings& settings, bool debugMode) {
    if (settings.loadingImage) picture = std::move(settings.loadingImage);
    settings.loadingImage.reset();
    if (picture && settings.transparentLoadingImage && !picture->Empty())
        transparent = true, transparentColor = picture->Pixel(0, picture->height - 1) & 0xFFFFFF;
    alpha = settings.loadingAlpha;
    if (settings.showProgressBar) {
        if (settings.barEmpty) emptyBar = std::move(settings.barEmpty);
        if (settings.barFull) fullBar = std::move(settings.barFull);
    }
    settings.barEmpty.reset();
    settings.barFull.reset();

    barsVisible = settings.showProgressBar;
    stretchFullBar = settings.stretchBarImage;
    labelVisible = debugMode && settings.showProgressBar;

    if (picture && !picture->Empty()) {
        clientWidth = picture->width;
        clientHeight = picture->height;
    }
    // Without a picture the client size keeps its earlier values. The window is centred, and the
    // bar sits 32 pixels above the bottom.
    left = (screenWidth - clientWidth) / 2;
    top = (screenHeight - clientHeight) / 2;
    barTop = clientHeight - 32;
    emptyWidth = clientWidth - 2 * barLeft;
    Progress(0, "Loading");
    visible = true;
}

void CLoadWindow::Progress(int percent, const std::string& text) {
    // Rounded half to even: 50 percent of an empty width of 205 is 102.5, drawn as 102.
    fullWidth = RoundToInt(percent * static_cast<double>(emptyWidth) / 100.0);
    label = text;
    history.push_back({percent, text});
    if (echo && labelVisible) {
        std::fprintf(stderr, "[%3d%%] %s\n", percent, text.c_str());
        std::fflush(stderr);
    }
}

void CLoadWindow::Close() {
    visible = false;
    picture.reset();
    emptyBar.reset();
    fullBar.reset();
}

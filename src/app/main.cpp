#include "CMainApp.h"

int main(int argc, char** argv) {
    return CMainApp().run(argc, argv);
}

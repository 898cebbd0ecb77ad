// The firewall test double: an in-process COM server for the firewall manager and the
// authorized-application entry classes, registered in the test prefix in place of the system's
// own objects. A test sets a scenario (which step fails, whether the program is listed and
// enabled) and reads back what the library did with the objects.
#ifndef FIREWALLDOUBLE_H
#define FIREWALLDOUBLE_H

#include <windows.h>

// The steps that a scenario can make fail, in the order the library reaches them.
enum FwStep {
    FW_STEP_NONE = 0,
    FW_STEP_CREATE_MANAGER, // CoCreateInstance of the manager
    FW_STEP_GET_LOCAL_POLICY,
    FW_STEP_GET_CURRENT_PROFILE,
    FW_STEP_GET_APPLICATIONS_CHECK, // first get_AuthorizedApplications (the check)
    FW_STEP_GET_ENABLED,
    FW_STEP_GET_APPLICATIONS_ADD, // second get_AuthorizedApplications (the addition)
    FW_STEP_CREATE_ENTRY,         // CoCreateInstance of the entry object
    FW_STEP_PUT_IMAGE_FILE_NAME,
    FW_STEP_PUT_NAME,
    FW_STEP_ADD,
};

struct FwScenario {
    FwStep failStep;
    HRESULT failCode;
    BOOL listed;  // Item finds the program
    BOOL enabled; // ... and its entry is enabled
};

struct FwReport {
    int liveObjects;        // objects of the double not yet destroyed
    int adds;               // successful Add calls
    wchar_t itemPath[300];  // what Item was asked for
    wchar_t imagePath[300]; // what put_ProcessImageFileName received
    wchar_t name[300];      // what put_Name received
    char trace[2048];       // method calls and destructions, in order, separated by spaces
};

extern "C" {
typedef void (*FwDoubleResetFn)(const FwScenario*);
typedef void (*FwDoubleGetReportFn)(FwReport*);
}

#endif

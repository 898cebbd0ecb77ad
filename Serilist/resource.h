// Identifiers of Serilist's resources, shared by the resource script and the code.
#ifndef SERILIST_RESOURCE_H
#define SERILIST_RESOURCE_H

// Controls the code never addresses.
#define IDC_STATIC (-1)

#define IDD_ABOUTBOX 100
#define IDD_SERILIST_DIALOG 102
#define IDR_MAINFRAME 128
#define IDB_SERIAL_DLL 129

// Column headers of the list, in column order.
#define IDS_COLUMN_SERIAL_DLL 1
#define IDS_COLUMN_MANUFACTURER 2
#define IDS_COLUMN_VERSION 3
#define IDS_COLUMN_PORTS 4
#define IDS_ABOUTBOX 101

#define IDC_SERIAL_DIRECTORY 1000
#define IDC_SERIAL_DLL_LIST 1001

// System menu command of the about item. System commands of our own must keep the low four bits
// clear: Windows uses them internally, so the handler compares with those bits masked off.
#define IDM_ABOUTBOX 0x0010

#endif

// Resource ids of DERadori.exe: the dialog templates, their controls, the
// icon and the system-menu command. Read by the resource compiler and by C++.
#pragma once

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_START_DIALOG 102
#define IDD_NEXT_DIALOG 129
#define IDD_SELECT_DIALOG 130

// The application icon.
#define IDR_MAINFRAME 128

// The About entry appended to the start dialog's system menu; its text is
// string 101.
#define IDM_ABOUTBOX 0x0010
#define IDS_ABOUTBOX 101

// Unnamed statics.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Start dialog (102): the text lines.
#define IDC_START_INTRO 1001
#define IDC_START_CAUTION 1004
#define IDC_START_EXIT_APPS 1005
#define IDC_START_REBOOT 1006
#define IDC_START_CLICK_NEXT 1007

// Update dialog (129): the controls it uses.
#define IDC_NEXT_LOG 1002
#define IDC_NEXT_STATUS 1009
// The version table (hidden when the dialog opens): one row per component
// with its label, the installed version, a ">>>" marker and the version of
// the update file, under two column headings.
#define IDC_NEXT_LABEL_FPGA1 1003
#define IDC_NEXT_LABEL_FPGA2 1004
#define IDC_NEXT_LABEL_APPL 1005
#define IDC_NEXT_LABEL_BOOT 1010
#define IDC_NEXT_INSTALLED_FPGA1 1006
#define IDC_NEXT_INSTALLED_FPGA2 1015
#define IDC_NEXT_INSTALLED_APPL 1017
#define IDC_NEXT_INSTALLED_BOOT 1020
#define IDC_NEXT_MARK_FPGA1 1013
#define IDC_NEXT_MARK_FPGA2 1014
#define IDC_NEXT_MARK_APPL 1019
#define IDC_NEXT_MARK_BOOT 1022
#define IDC_NEXT_FILE_FPGA1 1007
#define IDC_NEXT_FILE_FPGA2 1016
#define IDC_NEXT_FILE_APPL 1018
#define IDC_NEXT_FILE_BOOT 1021
#define IDC_NEXT_HEAD_INSTALLED 1023
#define IDC_NEXT_HEAD_FILE 1024
// The time estimate and its "min." label (the latter hidden from the start).
#define IDC_NEXT_ESTIMATE 1025
#define IDC_NEXT_MINUTES 1008
// Made at run time, not in the template: the bar of the running component
// under the log, and the line that names the opened board.
#define IDC_NEXT_PROGRESS 1030
#define IDC_NEXT_BOARD 1031

// Board selection (130).
#define IDC_SELECT_PROMPT 1012
#define IDC_SELECT_BOARDS 1013

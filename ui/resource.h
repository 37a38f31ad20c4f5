#pragma once
// Identifiers of the two dialog templates and their controls. Shared by the
// resource script and the code, so it holds only preprocessor definitions.

#include "app/maker_identity.h"

// Main dialog (template 100).
#define IDD_MAIN 100
#define IDC_ABOUT 100
#define IDC_OPEN_FILE 101
#define IDC_FILE_STATUS 102
#define IDC_PORT_LIST 103
#define IDC_CONNECT 104
#define IDC_DISCONNECT 105
#define IDC_CONNECTION_STATUS 106
#define IDC_FAST_SPEED 107
#define IDC_START_UPLOAD 108
// No control carries this id; the command still reaches the engine (command 6).
#define IDC_COMMAND6 109
#define IDC_UPLOAD_STATUS 110
#define IDC_FINISH_DISCONNECT 111
#define IDC_EXIT 112
#define IDC_HEADING_STEP1 1000
#define IDC_LABEL_FILE_STATUS 1001
#define IDC_RULE_STEP1 1002
#define IDC_HEADING_STEP2 1003
#define IDC_LABEL_PORT 1004
#define IDC_LABEL_CONNECTION_STATUS 1005
#define IDC_RULE_STEP2 1006
#define IDC_HEADING_STEP3 1007
#define IDC_LABEL_UPLOAD_STATUS 1008
#define IDC_RULE_STEP3 1009
#define IDC_HEADING_STEP4 1010

// About box (template 101).
#define IDD_ABOUT 101
#define IDC_ABOUT_TITLE 101
#define IDC_ABOUT_PURPOSE 102
#define IDC_ABOUT_ITEM_CONTROLLER 103
#define IDC_ABOUT_ITEM_HANDSET 104
#define IDC_ABOUT_ITEM_DATABASE 105
#define IDC_ABOUT_CREDIT 106
#define IDC_ABOUT_LINK 107
#define IDC_ABOUT_EXIT 2

// Resource ids of the framework tests, shared by framework_test.rc and the
// tests.
#pragma once

#define IDD_OK_CANCEL 100
#define IDD_OK_ONLY 101
#define IDD_PAGE_FIRST 110
#define IDD_PAGE_SECOND 111
#define IDD_PAGE_THIRD 112

#define IDC_FIRST_EDIT 1001
#define IDC_SECOND_EDIT 1002

#define IDM_TEST_MENU 500

#define IDB_TOOLBAR 603
#define IDB_PANE_TOOLBAR 611
#define IDB_SPLASH 1008
#define IDB_MISSING 1009

// Commands; each is also a string-table entry.
#define ID_NEW_TASK 2001
#define ID_RECENT_ONE 2002
#define ID_RECENT_TWO 2003
#define ID_START 2004
#define ID_NO_TEXT 2005
#define ID_VIEW_TOOLBAR 2010
#define ID_VIEW_STATUS 2011

// Resource ids of the Windows program: strings, the menu, dialog templates,
// bitmaps and icons, and the command ids that are also string-table ids.
// Shared by ottervane.rc and the code (a plain C header: the resource
// compiler reads it too).
#pragma once

// ---- Strings ----------------------------------------------------------------
#define IDS_APP_NAME 1

// ---- Menu, icons, bitmaps, dialog templates ----------------------------------
#define IDM_MAIN 500
#define IDI_APP 400
#define IDI_PREVIOUS_MONTH 1021
#define IDI_NEXT_MONTH 1022
#define IDI_BROWSE_FOLDER 1023
#define IDI_DATE_PICKER 1024
#define IDB_TOOLBAR 603
#define IDB_TASK_STATES 1034
#define IDB_DOWNLOADED 1011
#define IDB_STRUCTURE 1012
#define IDB_SPLASH 1008
#define IDD_ABOUT 603
#define IDD_STATISTICS 1007

// ---- Main window commands ------------------------------------------------------
#define ID_EXIT 2
#define ID_SCHEDULING 1120
#define ID_VIEW_TOOLBAR 2010
#define ID_VIEW_STATUS_BAR 2011
#define ID_MAKER_HOME_PAGE 2016
#define ID_ABOUT 2017
#define ID_STATISTICS_WINDOW 2018
#define ID_STOP 2019
#define ID_SUSPEND 2020
#define ID_RUN 2021
#define ID_STRUCTURE_WINDOW 2022
#define ID_RUN_ALL 2026
#define ID_STOP_ALL 2027
#define ID_NEW_TASK 2031
#define ID_TASK_SETTINGS 2033
#define ID_DEFAULT_SETTINGS 2034
#define ID_DELETE_TASK 2035
#define ID_HELP_CONTENTS 2036
#define ID_SUSPEND_ALL 2037
#define ID_BROWSE_OFFLINE 2039
#define ID_EXPLORE_STRUCTURE 2040
#define ID_LOG_FILE 2041
#define ID_CLEAR_LOG 2042
#define ID_HISTORY_LIST 2043

// ---- Progress views' commands -------------------------------------------------
#define ID_QUEUE_MOVE_UP 4001
#define ID_QUEUE_MOVE_DOWN 4002
#define ID_QUEUE_MOVE_TOP 4003
#define ID_QUEUE_FORCE_FILTERING 4004
#define ID_QUEUE_PROPERTIES 4005
#define ID_FILTER_PROPERTIES 4011
#define ID_FILTER_FORCE_DOWNLOADING 4012
#define ID_DOWNLOADED_REFRESH 4021
#define ID_DOWNLOADED_OPEN 4022
#define ID_STRUCTURE_PARENT 4041
#define ID_STRUCTURE_LIST 4042
#define ID_STRUCTURE_DETAILS 4043
#define ID_THREAD_SWITCH 4051
#define ID_THREAD_PRIORITY 4052

// ---- Statistics dialog (template 1007) ------------------------------------------
#define IDC_STAT_TITLE 1054
#define IDC_STAT_PRIORITY_TITLE 1053
// Per slot 0..3.
#define IDC_STAT_THREAD0 1036
#define IDC_STAT_THREAD1 1028
#define IDC_STAT_THREAD2 1031
#define IDC_STAT_THREAD3 1032
#define IDC_STAT_SIZE0 1055
#define IDC_STAT_SIZE1 1056
#define IDC_STAT_SIZE2 1057
#define IDC_STAT_SIZE3 1058
#define IDC_STAT_PROGRESS0 1045
#define IDC_STAT_PROGRESS1 1046
#define IDC_STAT_PROGRESS2 1047
#define IDC_STAT_PROGRESS3 1048
#define IDC_STAT_PERCENT0 1049
#define IDC_STAT_PERCENT1 1050
#define IDC_STAT_PERCENT2 1051
#define IDC_STAT_PERCENT3 1052
#define IDC_STAT_RATE0 1037
#define IDC_STAT_RATE1 1038
#define IDC_STAT_RATE2 1039
#define IDC_STAT_RATE3 1040
#define IDC_STAT_PRIORITY0 1041
#define IDC_STAT_PRIORITY1 1042
#define IDC_STAT_PRIORITY2 1043
#define IDC_STAT_PRIORITY3 1044
#define IDC_STAT_SPIN0 1030
#define IDC_STAT_SPIN1 1033
#define IDC_STAT_SPIN2 1034
#define IDC_STAT_SPIN3 1035

// ---- About dialog ---------------------------------------------------------------
#define IDC_ABOUT_VERSION 1100

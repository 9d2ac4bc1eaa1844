/* Resource ids of the task settings sheet, its scheduling panels, the date
   picker and the history viewer: dialog templates and the controls of each.
   Control ids are the dialog's own, so the same number appears on several
   pages.  A plain C header: the resource compiler reads it too. */
#pragma once

/* ---- Dialog templates ------------------------------------------------------ */
#define IDD_MAIN_PAGE 1010
#define IDD_FILTERING_PAGE 1014
#define IDD_ADVANCED_FILTERING_PAGE 1015
#define IDD_ACCESS_PAGE 1017
#define IDD_SCHEDULING_PAGE 1018
#define IDD_QUEUE_PAGE 1019
#define IDD_DATE_PICKER 1020
#define IDD_MONTHLY_PANEL 1025
#define IDD_WEEKLY_PANEL 1026
#define IDD_DAILY_PANEL 1027
#define IDD_ONCE_PANEL 1028
#define IDD_STARTUP_PANEL 1029
#define IDD_HISTORY 1036
#define IDD_DIALING_PAGE 1037
#define IDD_POLITENESS_PAGE 1039

/* ---- Icons (drawn with the program's pictures) ------------------------------ */
#define IDI_SHEET_PREVIOUS_MONTH 1021
#define IDI_SHEET_NEXT_MONTH 1022
#define IDI_SHEET_BROWSE_FOLDER 1023
#define IDI_SHEET_DATE_PICKER 1024

/* ---- Main page ---------------------------------------------------------------- */
#define IDC_START_URL 1004
#define IDC_BROWSE_FOLDER 1005
#define IDC_STORE_FOLDER 1006
#define IDC_TOP_URL 1007
#define IDC_MAX_DEPTH 1008
#define IDC_MAX_DEPTH_SPIN 1009
#define IDC_THREAD_COUNT 1010
#define IDC_THREAD_COUNT_SPIN 1011
#define IDC_PRIORITY_SPIN 1059
#define IDC_PRIORITY_NAME 1060
#define IDC_BROWSER_NAMES 1061
#define IDC_LOG_LIMIT 1062
#define IDC_LOG_LIMIT_SPIN 1063

/* ---- WWW Access page ---------------------------------------------------------- */
#define IDC_LOGIN 1012
#define IDC_PASSWORD 1013
#define IDC_PROXY_SERVER 1040
#define IDC_USE_PROXY 1078

/* ---- Dialing page --------------------------------------------------------------- */
#define IDC_DIAL_REDIAL 1021
#define IDC_DIAL_REDIAL_INTERVAL 1022
#define IDC_DIAL_REDIAL_INTERVAL_SPIN 1023
#define IDC_DIAL_TIME_LIMIT 1014
#define IDC_DIAL_TIME_LIMIT_MIN 1015
#define IDC_DIAL_TIME_LIMIT_MIN_SPIN 1016
#define IDC_DIAL_IF_OFFLINE 1056
#define IDC_DIAL_HANG_UP 1059
#define IDC_DIAL_ENTRY 1113
#define IDC_DIAL_USER 1114
#define IDC_DIAL_PASSWORD 1115
#define IDC_DIAL_DOMAIN 1116

/* ---- Filtering page --------------------------------------------------------------- */
#define IDC_FILTER_APPLICATIONS 1056
#define IDC_FILTER_MULTIMEDIA 1057
#define IDC_FILTER_ALL_PICTURES 1058
#define IDC_FILTER_SITE_PICTURES 1059
#define IDC_FILTER_ALL_FILES 1060
#define IDC_FILTER_REQUISITES 1061
#define IDC_MAX_FILE_COUNT 1024
#define IDC_MAX_FILE_COUNT_SPIN 1025
#define IDC_MAX_FILE_SIZE 1026
#define IDC_MAX_FILE_SIZE_SPIN 1027
#define IDC_MAX_MIRROR_SIZE 1028
#define IDC_MAX_MIRROR_SIZE_SPIN 1029

/* ---- Advanced filtering page -------------------------------------------------------- */
#define IDC_ALWAYS_DOWNLOAD_EXTS 1057
#define IDC_ALWAYS_DOWNLOAD 1058
#define IDC_KEYWORDS 1059
#define IDC_USE_KEYWORDS 1060
#define IDC_TITLE_WORDS 1061
#define IDC_USE_TITLE_WORDS 1062
#define IDC_TEXT_WORDS 1063
#define IDC_USE_TEXT_WORDS 1064
#define IDC_URL_WORDS 1065
#define IDC_USE_URL_WORDS 1066
#define IDC_ALWAYS_SKIP_EXTS 1067
#define IDC_ALWAYS_SKIP 1068
#define IDC_INCLUDE_PATTERNS 1071
#define IDC_EXCLUDE_PATTERNS 1072

/* ---- Queue page ---------------------------------------------------------------------- */
#define IDC_QUEUE_TOP_EXTS 1061
#define IDC_QUEUE_TOP 1062
#define IDC_QUEUE_BOTTOM 1069
#define IDC_QUEUE_BOTTOM_EXTS 1070

/* ---- Politeness page ------------------------------------------------------------------ */
#define IDC_OBEY_ROBOTS 1080
#define IDC_RETRIES 1081
#define IDC_RETRIES_SPIN 1082
#define IDC_WAIT_SEC 1083
#define IDC_WAIT_SEC_SPIN 1084
#define IDC_RATE_LIMIT 1085
#define IDC_RATE_LIMIT_SPIN 1086
#define IDC_TIMEOUT 1087
#define IDC_TIMEOUT_SPIN 1088
#define IDC_USER_AGENT 1089
#define IDC_CA_FILE 1090
#define IDC_COOKIES 1091
#define IDC_COOKIES_FILE 1092

/* ---- Scheduling page and its panels ---------------------------------------------------- */
#define IDC_KIND_STARTUP 1014
#define IDC_KIND_DAILY 1015
#define IDC_KIND_WEEKLY 1016
#define IDC_KIND_MONTHLY 1017
#define IDC_KIND_ONCE 1018
#define IDC_LAST_ACCESS 1058
#define IDC_TIMER_GROUP 1108
#define IDC_PANEL_FRAME 1112
#define IDC_PANEL_WEEKDAY 1026
#define IDC_PANEL_MONTH_DAY 1042
#define IDC_PANEL_MONTH_DAY_SPIN 1043
#define IDC_PANEL_DAILY_AT_TIME 1048
#define IDC_PANEL_ANY_TIME 1049
#define IDC_PANEL_ONCE_AT_DATE 1050
#define IDC_PANEL_ONCE_THIS_RUN 1051
#define IDC_PANEL_EVERY_WEEKDAY 1052
#define IDC_PANEL_ANY_WEEKDAY 1053
#define IDC_PANEL_AT_TIME 1054
#define IDC_PANEL_EVERY_MONTH_DAY 1055
#define IDC_PANEL_HOUR 1105
#define IDC_PANEL_HOUR_SPIN 1106
#define IDC_PANEL_MINUTE_SPIN 1108
#define IDC_PANEL_MINUTE 1109
#define IDC_PANEL_DATE 1110
#define IDC_PANEL_DATE_BUTTON 1111

/* ---- Date picker ------------------------------------------------------------------------ */
#define IDC_PICKER_PREVIOUS 1103
#define IDC_PICKER_MONTH 1104
#define IDC_PICKER_NEXT 1115
#define IDC_PICKER_FIRST_CELL 1066 /* cells 0..34: 1066 + k */
#define IDC_PICKER_LAST_ROW 1108   /* cells 35..41: 1108 + (k - 35) */

/* ---- History viewer ----------------------------------------------------------------------- */
#define IDC_HISTORY_DELETE_ALL 1067
#define IDC_HISTORY_LIST 1068
#define IDC_HISTORY_RESTART 1069
#define IDC_HISTORY_DELETE 1070
#define IDC_HISTORY_VIEW 1071

<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Program page</title>
<link rel="stylesheet" href="css/theme.css?v=2">
<style>h1 { background: url("img/big.png") no-repeat right; }</style></head>
<body><h1>Made by a program</h1><p class="box">Served as HTML under a .php name.</p></body></html>

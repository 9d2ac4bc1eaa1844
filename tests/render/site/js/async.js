// An async script may run before or after the page is parsed.
function setNote() {
  document.getElementById("note").textContent = "Both scripts have run.";
}
if (document.readyState === "loading") {
  document.addEventListener("DOMContentLoaded", setNote);
} else {
  setNote();
}

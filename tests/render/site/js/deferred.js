document.getElementById("title").textContent = "Title set by a deferred script";

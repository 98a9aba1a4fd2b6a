// Keeps the offline page and its script, and answers from what it keeps before asking the
// network, so a load works with the server gone.
const kept = ["offline.html", "offline.mjs"];

self.addEventListener("install", event => {
  event.waitUntil(caches.open("offline")
                    .then(cache => cache.addAll(kept))
                    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", event => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", event => {
  event.respondWith(caches.match(event.request, {ignoreSearch: true})
                          .then(found => found || fetch(event.request)));
});

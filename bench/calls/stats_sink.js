// A statistics sink for bench_report: answers every request with "ok" after a fixed delay, over
// TLS with HTTP/1.1 only (the https module offers no ALPN protocol) or with HTTP/2 only.
//
//   node stats_sink.js h1|h2 DELAY_MS CERT_FILE KEY_FILE
//
// Prints its port on the first line of stdout; afterwards every line read from stdin is answered
// with one line holding the number of requests received so far. Ends when stdin closes.
'use strict';
const fs = require('fs');
const https = require('https');
const http2 = require('http2');
const readline = require('readline');

const [protocol, delayText, certFile, keyFile] = process.argv.slice(2);
const delay = Number(delayText);
let received = 0;

function answer(request, response) {
  received += 1;
  const send = () => {
    response.writeHead(200, { 'content-type': 'text/plain' });
    response.end('ok');
  };
  if (delay > 0) setTimeout(send, delay);
  else send();
}

const tls = { cert: fs.readFileSync(certFile), key: fs.readFileSync(keyFile) };
const server = protocol === 'h2'
  ? http2.createSecureServer({ ...tls, allowHTTP1: false, settings: { maxConcurrentStreams: 100 } }, answer)
  : https.createServer({ ...tls, keepAliveTimeout: 60000 }, answer);
server.listen(0, '127.0.0.1', () => process.stdout.write(`${server.address().port}\n`));
readline.createInterface({ input: process.stdin })
  .on('line', () => process.stdout.write(`${received}\n`))
  .on('close', () => process.exit(0));

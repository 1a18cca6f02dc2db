// SPDX-License-Identifier: ISC
// Runs one SQL statement in DuckDB, through its Node.js API, and says on
// standard error how long the statement took, apart from the process's
// start:  node bench/duckdb.js MODULES THREADS SQL
// MODULES is the node_modules folder that holds @duckdb/node-api (bench/run.py
// installs it in build-bench/duckdb). The last line on standard error is
// "start S query Q": S seconds from the process's start until the statement
// began (node, loading DuckDB, an in-memory database of THREADS threads and
// its connection), Q seconds for the statement itself, which writes its
// output with COPY ... TO '/dev/stdout'.
const path = require('path');
const { performance } = require('perf_hooks');
const [modules, threads, sql] = process.argv.slice(2);
const { DuckDBInstance } = require(path.resolve(modules, '@duckdb/node-api'));

(async () => {
	const instance = await DuckDBInstance.create(':memory:', { threads });
	const connection = await instance.connect();
	const began = performance.now();
	await connection.run(sql);
	const ended = performance.now();
	connection.closeSync();
	process.stderr.write(`start ${began / 1000} query ${(ended - began) / 1000}\n`);
})().catch((error) => {
	process.stderr.write(`duckdb.js: ${error.message}\n`);
	process.exit(1);
});
